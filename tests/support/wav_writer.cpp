#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

namespace ts::test {

std::string U32Le(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

static std::string U16Le(std::uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::uint32_t U32At(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
  return v;
}

std::uint16_t U16At(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(at)) |
                                    static_cast<unsigned char>(s.at(at + 1)) << 8);
}

std::string WavSamples(const WavSpec& spec) {
  const auto frames = static_cast<std::size_t>(spec.seconds * spec.sampleRate);
  const std::size_t bytes = spec.bitsPerSample / 8;
  std::string out;
  out.reserve(frames * spec.channels * bytes);
  const double pi = 3.14159265358979323846;
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = spec.amplitude * std::sin(2 * pi * spec.frequency * static_cast<double>(i) / spec.sampleRate);
    for (unsigned c = 0; c < spec.channels; ++c) {
      if (spec.formatTag == 3) {
        const float f = static_cast<float>(x);
        char b[4];
        std::memcpy(b, &f, 4);
        out.append(b, 4);
      } else if (spec.bitsPerSample == 8) {
        out.push_back(static_cast<char>(static_cast<int>(std::lround(x * 127)) + 128));
      } else {
        const auto v = static_cast<std::int64_t>(
            std::llround(x * static_cast<double>((std::int64_t{1} << (spec.bitsPerSample - 1)) - 1)));
        for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
      }
    }
  }
  return out;
}

std::string WavBytes(const WavSpec& spec) {
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(spec.channels * spec.bitsPerSample / 8);
  std::string fmt = U16Le(spec.formatTag) + U16Le(spec.channels) + U32Le(spec.sampleRate) +
                    U32Le(spec.sampleRate * blockAlign) + U16Le(blockAlign) + U16Le(spec.bitsPerSample);
  if (spec.fmt18) fmt += U16Le(0);
  fmt += spec.fmtExtension;
  std::string body = "WAVE";
  auto chunk = [&](const std::string& id, const std::string& data, std::uint32_t size) {
    body += id + U32Le(size) + data;
    if (data.size() % 2) body.push_back('\0');
  };
  chunk("fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
  for (const auto& [id, data] : spec.chunksBeforeData) chunk(id, data, static_cast<std::uint32_t>(data.size()));
  const std::string samples = WavSamples(spec);
  chunk("data", samples,
        spec.declaredDataSize >= 0 ? static_cast<std::uint32_t>(spec.declaredDataSize)
                                   : static_cast<std::uint32_t>(samples.size()));
  for (const auto& [id, data] : spec.chunksAfterData) chunk(id, data, static_cast<std::uint32_t>(data.size()));
  return "RIFF" + U32Le(static_cast<std::uint32_t>(body.size())) + body;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteWav(const std::filesystem::path& path, const WavSpec& spec) { return WriteBytes(path, WavBytes(spec)); }

std::vector<Chunk> WalkChunks(const std::string& bytes, std::size_t begin, std::size_t end, bool& ok) {
  std::vector<Chunk> chunks;
  ok = true;
  std::size_t at = begin;
  while (at < end) {
    if (end - at < 8) {
      ok = false;
      break;
    }
    Chunk c;
    c.id = bytes.substr(at, 4);
    c.size = U32At(bytes, at + 4);
    c.offset = at + 8;
    const std::size_t padded = c.size + (c.size % 2);
    if (padded > end - c.offset) {
      ok = false;
      break;
    }
    c.data = bytes.substr(c.offset, c.size);
    if (c.size % 2) c.padOk = bytes[c.offset + c.size] == '\0';
    chunks.push_back(c);
    at = c.offset + padded;
  }
  return chunks;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteMusicWav(const std::filesystem::path& p, int seconds, unsigned seed, std::uint32_t rate) {
  const std::uint32_t frames = rate * static_cast<std::uint32_t>(seconds);
  const std::string header = "RIFF" + U32Le(36 + frames * 4) + "WAVEfmt " + U32Le(16) + U16Le(1) + U16Le(2) +
                             U32Le(rate) + U32Le(rate * 4) + U16Le(4) + U16Le(16) + "data" + U32Le(frames * 4);
  std::ofstream out(p, std::ios::binary);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::mt19937 noise(seed);
  std::uniform_int_distribution<int> n(-2000, 2000);
  std::vector<std::int16_t> block;
  block.reserve(2 * 4096);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = 220.0 * std::pow(2.0, (static_cast<int>(t * 2) + seed) % 12 / 12.0);
    const double x = 9000 * std::sin(2 * std::numbers::pi * f * t) + 5000 * std::sin(2 * std::numbers::pi * 3.01 * f * t);
    block.push_back(static_cast<std::int16_t>(x + n(noise)));
    block.push_back(static_cast<std::int16_t>(0.8 * x + n(noise)));
    if (block.size() == block.capacity() || i + 1 == frames) {
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
      block.clear();
    }
  }
  return static_cast<bool>(out);
}

}  // namespace ts::test
