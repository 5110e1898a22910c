#include "wav_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace ts::test {

namespace {

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WavBytes(const WavSpec& spec) {
  const std::uint16_t bytesPerSample = spec.floatSamples ? 4 : spec.bits / 8;
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(bytesPerSample * spec.channels);
  const auto frames = static_cast<std::uint64_t>(spec.seconds * spec.rate);
  std::string data;
  data.reserve(frames * blockAlign);
  for (std::uint64_t i = 0; i < frames; ++i) {
    const double x = 0.5 * std::sin(2 * M_PI * spec.toneHz * static_cast<double>(i) / spec.rate);
    for (int c = 0; c < spec.channels; ++c) {
      const double v = c == 0 ? x : -x;  // the two channels differ
      if (spec.floatSamples) {
        const float f = static_cast<float>(v);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put(data, bits, 4);
      } else if (spec.bits == 8) {
        Put(data, static_cast<std::uint32_t>(128 + std::lround(v * 127)), 1);
      } else {
        const double full = std::ldexp(1.0, spec.bits - 1) - 1;
        Put(data, static_cast<std::uint32_t>(static_cast<std::int64_t>(std::llround(v * full))), bytesPerSample);
      }
    }
  }
  std::string out = "RIFF";
  Put(out, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, spec.floatSamples ? 3 : 1, 2);
  Put(out, spec.channels, 2);
  Put(out, spec.rate, 4);
  Put(out, spec.rate * blockAlign, 4);
  Put(out, blockAlign, 2);
  Put(out, spec.floatSamples ? 32 : spec.bits, 2);
  out += "data";
  Put(out, static_cast<std::uint32_t>(data.size()), 4);
  out += data;
  if (data.size() & 1) out += '\0';
  return out;
}

bool WriteWav(const std::filesystem::path& path, const WavSpec& spec) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = WavBytes(spec);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace ts::test
