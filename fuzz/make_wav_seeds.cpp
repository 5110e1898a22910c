// make_wav_seeds DIR: the seed corpus of wav_encode_fuzzer, written with the
// test WAV writer: a short tone in every sample format the RIFF reading
// takes (PCM of 8 to 32 bits, IEEE float, the extensible header naming
// either), mono and stereo at the usual rates and at rates the converter
// refuses, "fmt " chunks of 16, 18, odd and extended sizes, "LIST", "fact"
// and "JUNK" chunks before and after "data", and the recorders' broken
// endings (a "data" size of 0 or past the end, a file cut short).
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "wav_writer.h"

namespace t = ts::test;

namespace {

std::string U16Le(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A "LIST" of type "INFO" with its items, each text ended by a zero byte and
// padded to an even size as a recorder writes them.
std::string InfoList(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string list = "INFO";
  for (const auto& [id, text] : items) {
    const std::string data = text + '\0';
    list += id + t::U32Le(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2) list.push_back('\0');
  }
  return list;
}

// The 22 bytes after cbSize of a WAVE_FORMAT_EXTENSIBLE header: valid bits,
// channel mask, and the sub-format GUID whose first two bytes are the format.
std::string Extensible(std::uint16_t validBits, std::uint16_t channels, std::uint16_t subFormat) {
  static const char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
  return U16Le(22) + U16Le(validBits) + t::U32Le(channels == 1 ? 0x4 : 0x3) + U16Le(subFormat) +
         std::string(kGuidTail, sizeof kGuidTail - 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_wav_seeds DIR\n";
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int n = 0;
  bool ok = true;
  auto write = [&](const std::string& name, const std::string& bytes) {
    ok = t::WriteBytes(dir / (std::to_string(n++) + "-" + name + ".wav"), bytes) && ok;
  };
  auto spec = [](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    t::WavSpec s;
    s.formatTag = tag;
    s.channels = channels;
    s.sampleRate = rate;
    s.bitsPerSample = bits;
    s.seconds = 0.05;  // short: every input runs the whole encode
    return s;
  };

  // Every sample format, mono and stereo, at the rates recorders use.
  struct Format {
    std::uint16_t tag, bits;
    const char* name;
  };
  const Format formats[] = {{1, 8, "pcm8"}, {1, 16, "pcm16"}, {1, 24, "pcm24"}, {1, 32, "pcm32"}, {3, 32, "float32"}};
  const std::uint32_t rates[] = {8000, 22050, 44100, 48000, 96000};
  for (const Format& f : formats) {
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
      const std::uint32_t rate = rates[(f.bits / 8 + channels) % std::size(rates)];
      write(std::string(f.name) + "-" + std::to_string(channels) + "ch-" + std::to_string(rate),
            t::WavBytes(spec(f.tag, channels, rate, f.bits)));
    }
  }
  for (std::uint32_t rate : rates) write("pcm16-2ch-" + std::to_string(rate), t::WavBytes(spec(1, 2, rate, 16)));

  // The extensible header naming PCM or float (a 40-byte "fmt ").
  const Format subFormats[] = {{1, 16, "pcm16"}, {1, 24, "pcm24"}, {3, 32, "float32"}};
  for (const Format& f : subFormats) {
    t::WavSpec s = spec(0xFFFE, 2, 44100, f.bits);
    s.fmtExtension = Extensible(f.bits, 2, f.tag);
    write(std::string("extensible-") + f.name, t::WavBytes(s));
  }
  t::WavSpec extMono = spec(0xFFFE, 1, 48000, 16);
  extMono.fmtExtension = Extensible(16, 1, 1);
  write("extensible-pcm16-mono", t::WavBytes(extMono));

  // "fmt " sizes: 18 (cbSize 0), odd sizes with their pad byte, a short
  // extension the header does not announce.
  t::WavSpec fmt18 = spec(1, 2, 44100, 16);
  fmt18.fmt18 = true;
  write("fmt18", t::WavBytes(fmt18));
  t::WavSpec fmt17 = spec(1, 1, 44100, 16);
  fmt17.fmtExtension = std::string(1, '\x7F');
  write("fmt17-odd", t::WavBytes(fmt17));
  t::WavSpec fmt19 = fmt18;
  fmt19.fmtExtension = std::string(1, '\x01');
  write("fmt19-odd", t::WavBytes(fmt19));
  t::WavSpec fmt21 = spec(1, 2, 48000, 16);
  fmt21.fmtExtension = U16Le(3) + "abc";
  write("fmt21-odd-cbsize3", t::WavBytes(fmt21));

  // Chunks around "data": "LIST" with odd-sized items, "fact", "JUNK".
  const std::string info = InfoList({{"INAM", "Take 1"}, {"IART", "Odd"}, {"ICMT", ""}});
  t::WavSpec listBefore = spec(1, 2, 44100, 16);
  listBefore.chunksBeforeData = {{"LIST", info}};
  write("list-before-data", t::WavBytes(listBefore));
  t::WavSpec listAfter = spec(1, 2, 48000, 16);
  listAfter.chunksAfterData = {{"LIST", info}};
  write("list-after-data", t::WavBytes(listAfter));
  t::WavSpec many = spec(3, 2, 44100, 32);
  many.fmt18 = true;
  many.chunksBeforeData = {{"fact", t::U32Le(2205)}, {"JUNK", std::string(27, '\0')}, {"LIST", info}};
  many.chunksAfterData = {{"LIST", InfoList({{"ISFT", "recorder"}})}, {"JUNK", "x"}};
  write("fact-junk-list-float", t::WavBytes(many));
  t::WavSpec oddData = spec(1, 1, 22050, 8);
  oddData.seconds = 1105.5 / 22050;  // 1105 one-byte frames: "data" gets its pad byte
  oddData.chunksAfterData = {{"LIST", info}};
  write("pcm8-odd-data-list-after", t::WavBytes(oddData));

  // Recorders cut off: a "data" size of 0 or past the end with the audio
  // after it, a file ending in the middle of the audio or of a frame, a
  // "data" size short of the audio with more bytes after it.
  t::WavSpec sizeZero = spec(1, 2, 44100, 16);
  sizeZero.declaredDataSize = 0;
  write("data-size-zero", t::WavBytes(sizeZero));
  t::WavSpec pastEnd = spec(1, 2, 48000, 24);
  pastEnd.declaredDataSize = 0x7FFFFFF0;
  write("data-size-past-end", t::WavBytes(pastEnd));
  t::WavSpec shortSize = spec(1, 2, 44100, 16);
  shortSize.declaredDataSize = 1000;
  write("data-size-short", t::WavBytes(shortSize));
  const std::string whole = t::WavBytes(spec(1, 2, 44100, 16));
  write("cut-in-audio", whole.substr(0, whole.size() / 2 + 1));
  write("cut-in-fmt", whole.substr(0, 30));
  write("cut-in-data-header", whole.substr(0, 40));

  // Formats the reading takes and the converter refuses: rates outside its
  // range, three channels, 12-bit samples, a block size that does not fit,
  // an MP3 header.
  write("rate-500", t::WavBytes(spec(1, 1, 500, 16)));
  t::WavSpec high = spec(1, 1, 800000, 8);
  high.seconds = 0.002;
  write("rate-800000", t::WavBytes(high));
  write("three-channels", t::WavBytes(spec(1, 3, 44100, 16)));
  write("pcm12", t::WavBytes(spec(1, 1, 44100, 12)));
  std::string badAlign = t::WavBytes(spec(1, 2, 44100, 16));
  badAlign[32] = 3;  // nBlockAlign
  write("block-align-3", badAlign);
  write("mpeg-layer3-tag", t::WavBytes(spec(0x55, 2, 44100, 16)));

  if (!ok) {
    std::cerr << "make_wav_seeds: cannot write into " << dir << "\n";
    return 1;
  }
  return 0;
}
