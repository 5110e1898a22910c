#pragma once
// Small RIFF WAVE recordings for the encoding tests: a sine tone of a given
// length, in integer PCM of 8 to 32 bits or 32-bit float, one or two
// channels, any rate.
#include <cstdint>
#include <filesystem>
#include <string>

namespace ts::test {

struct WavSpec {
  std::uint32_t rate = 44100;
  std::uint16_t channels = 2;
  std::uint16_t bits = 16;      // 8, 16, 24 or 32
  bool floatSamples = false;    // 32-bit IEEE float (format tag 3)
  double seconds = 1.0;
  double toneHz = 440.0;
};

// The bytes of the whole file: "RIFF", "WAVE", a 16-byte "fmt " chunk, "data".
std::string WavBytes(const WavSpec& spec);

// Writes WavBytes to path; false when it cannot be written.
bool WriteWav(const std::filesystem::path& path, const WavSpec& spec = {});

}  // namespace ts::test
