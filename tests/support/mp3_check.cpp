/*
 * Examines encoder output by taking the RIFF container apart, decoding the MP3 with mpg123 and
 * reading tags through a Python script. DecodeWithMpg123 puts a stream, such as the data ReadRmp3
 * returns, into a temporary file and hands it to DecodeFileWithMpg123, whose samples ToneShare
 * then measures. Bad input and failed programs are described in the result, in problem or under
 * "error", so callers should look there first.
 */
#include "mp3_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "encoding/riff.h"
#include "run_command.h"
#include "test_files.h"

namespace ts::test {

namespace {

// Reads four bytes, lowest first: 10 01 00 00 (hexadecimal) is 272. The caller must have checked
// that they exist. The casts keep bytes above 127 from being sign-extended.
std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Starts from an empty result, so data or INFO items already read are not returned with a failure.
Rmp3File Bad(std::string why) {
  Rmp3File f;
  f.problem = std::move(why);
  return f;
}

// A random number in the file names makes clashes unlikely when several tests use the same folder.
std::string Unique() { return std::to_string(std::random_device{}()); }

}  // namespace

Rmp3File ReadRmp3(const std::string& b) {
  // Twenty bytes are the RIFF head (12) and the first chunk's head (8), enough for the reads up to
  // offset 19 below.
  if (b.size() < 20 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "RMP3") != 0) return Bad("no RIFF RMP3 head");
  if (U32(b, 4) != b.size() - 8) return Bad("the RIFF size is not the file's length - 8");
  if (b.compare(12, 4, "data") != 0) return Bad("the first chunk is not data");
  // Held in 64 bits so that the sums below cannot wrap when the file claims a size near 4 GiB.
  const std::uint64_t n = U32(b, 16);
  // Chunks start at even offsets. With n = 5 the data fills 20 to 24, the pad byte is 25 and LIST
  // stands at 26.
  std::uint64_t at = 20 + n + (n & 1);
  if (at + 12 > b.size()) return Bad("the data chunk runs past the end");
  Rmp3File f;
  f.data = b.substr(20, n);
  if ((n & 1) && b[20 + n] != '\0') return Bad("the data pad byte is not zero");
  if (b.compare(at, 4, "LIST") != 0 || b.compare(at + 8, 4, "INFO") != 0) return Bad("no LIST INFO after data");
  const std::uint64_t listEnd = at + 8 + U32(b, at + 4);
  if (listEnd != b.size()) return Bad("the LIST size does not reach the end of the file");
  at += 12;
  while (at < listEnd) {
    if (at + 8 > listEnd) return Bad("a cut INFO item");
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = U32(b, at + 4);
    // Size 0 is refused because each text has at least its zero byte, and size - 1 is used below.
    if (size == 0 || at + 8 + size + (size & 1) > listEnd) return Bad("INFO item " + id + " has a wrong size");
    if (b[at + 8 + size - 1] != '\0') return Bad("INFO item " + id + " does not end with a zero byte");
    if ((size & 1) && b[at + 8 + size] != '\0') return Bad("INFO item " + id + " has a pad byte that is not zero");
    f.info.emplace_back(id, b.substr(at + 8, size - 1));
    // "abc" has size 4 and no pad byte, "ab" has size 3 and one; both advance by 12.
    at += 8 + size + (size & 1);
  }
  f.wellFormed = true;
  return f;
}

Decoded DecodeWithMpg123(const std::string& mp3, const std::filesystem::path& folder) {
  const std::filesystem::path in = folder / ("decode_" + Unique() + ".mp3.tmp");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // mpg123 opens it.
  std::ofstream(in, std::ios::binary) << mp3;
  Decoded d = DecodeFileWithMpg123(in, folder);
  std::filesystem::remove(in);
  return d;
}

Decoded DecodeFileWithMpg123(const std::filesystem::path& mp3File, const std::filesystem::path& folder) {
  Decoded d;
  const std::filesystem::path out = folder / ("decoded_" + Unique() + ".wav.tmp");
  const CommandResult r = RunProgram("mpg123", {"-q", "-w", out.string(), mp3File.string()});
  const std::string wav = ReadBytes(out);
  // Removed before the exit code is looked at, so a failed run leaves no partial output behind.
  std::filesystem::remove(out);
  if (r.exitCode != 0) {
    d.problem = "mpg123 failed: " + r.err;
    return d;
  }
  riff::WaveInfo info;
  if (riff::ReadWaveInfo(std::string_view(wav), info) != riff::WaveStatus::Ok || info.format.nBlockAlign == 0) {
    d.problem = "mpg123 wrote no WAVE file";
    return d;
  }
  d.rate = info.format.nSamplesPerSec;
  d.channels = info.format.nChannels;
  // Whole frames only: an incomplete one at the end is dropped by the division.
  const std::uint64_t frames = info.dataAvailable / info.format.nBlockAlign;
  d.seconds = static_cast<double>(frames) / d.rate;
  // Samples are taken only at 16 bits. With other widths left stays empty, and ToneShare returns 0
  // for that.
  if (info.format.wBitsPerSample == 16) {
    for (std::uint64_t i = 0; i < frames; ++i) {
      short v;
      // Stepping by nBlockAlign picks the first channel of each frame. memcpy avoids a misaligned
      // read, as the data may start at any offset.
      std::memcpy(&v, wav.data() + info.dataOffset + i * info.format.nBlockAlign, 2);
      d.left.push_back(v);
    }
  }
  d.ok = frames > 0;
  if (!d.ok) d.problem = "mpg123 decoded no samples";
  return d;
}

std::map<std::string, std::string> ReadTagsWithMutagen(const std::filesystem::path& mp3File) {
  std::map<std::string, std::string> tags;
  const CommandResult r = RunProgram("/usr/bin/python3", {TITLESMITH_READ_ID3_SCRIPT, mp3File.string()});
  if (r.exitCode != 0) {
    tags["error"] = "read_id3.py failed: " + r.err;
    return tags;
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    // Splits at the first tab, so a value may contain tabs itself. Lines without one are ignored,
    // and a repeated name keeps its last value.
    if (tab != std::string::npos) tags[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return tags;
}

double Decoded::ToneShare(double hz) const {
  // A whole number of cycles, about a tenth of a second, from the middle
  // where the encoder has settled.
  const double cycles = std::max(1.0, std::round(0.1 * hz));
  // hz must be above zero. For 440 Hz at 44100, 44 cycles make 4410 samples.
  const std::size_t n = static_cast<std::size_t>(std::lround(cycles * rate / hz));
  // Asking for twice the window keeps it clear of both ends of the recording.
  if (rate == 0 || left.size() < 2 * n) return 0;
  const std::size_t from = left.size() / 2 - n / 2;
  double re = 0, im = 0, energy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = left[from + i];
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
    re += x * std::cos(phase);
    im += x * std::sin(phase);
    energy += x * x;
  }
  if (energy == 0) return 0;
  // A pure tone of amplitude A gives (A * n / 2) squared above the line and A * A * n / 2 times n
  // / 2 below it, which is 1. Silence has returned already, avoiding 0 / 0.
  return (re * re + im * im) / (energy * static_cast<double>(n) / 2);
}

}  // namespace ts::test
