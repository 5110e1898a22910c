/*
 * Answers which MP3 sample rates and constant bit rates go together, and reads a format header out
 * of raw bytes. The check on a pair of rates builds on the lookups before it and returns an empty
 * string for a fit, otherwise a message listing the choices. The tables are constant, so calls do
 * not affect one another.
 */
#include "platform/wave_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ts {

namespace {

// The sample rates of MPEG-1, MPEG-2 and MPEG-2.5 Layer III and the constant
// bit rates each family allows.
constexpr std::array<std::uint32_t, 9> kMp3Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::array<unsigned, 14> kMpeg1Rates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<unsigned, 14> kMpeg2Rates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<unsigned, 8> kMpeg25Rates = {8, 16, 24, 32, 40, 48, 56, 64};

// "a, b, ... or z"
template <typename List>
std::string Listed(const List& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace

const std::vector<std::uint32_t>& Mp3SampleRates() {
  static const std::vector<std::uint32_t> rates(kMp3Rates.begin(), kMp3Rates.end());
  return rates;
}

std::vector<unsigned> Mp3BitRates(std::uint32_t sampleRate) {
  if (std::find(kMp3Rates.begin(), kMp3Rates.end(), sampleRate) == kMp3Rates.end()) return {};
  // The rate is known to be in the table here, so two thresholds pick the family: 44100 takes the
  // first list, 22050 the second, 11025 the third.
  if (sampleRate >= 32000) return {kMpeg1Rates.begin(), kMpeg1Rates.end()};
  if (sampleRate >= 16000) return {kMpeg2Rates.begin(), kMpeg2Rates.end()};
  return {kMpeg25Rates.begin(), kMpeg25Rates.end()};
}

std::vector<unsigned> AllMp3BitRates() {
  std::vector<unsigned> all(kMpeg1Rates.begin(), kMpeg1Rates.end());
  // The MPEG-2.5 list would add nothing: its 8 to 64 all stand in this one.
  all.insert(all.end(), kMpeg2Rates.begin(), kMpeg2Rates.end());
  std::sort(all.begin(), all.end());
  // unique drops only neighbouring equals, so the sort must come first.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::string Mp3RateProblem(std::uint32_t sampleRate, unsigned kbps) {
  // With both values 0 this branch is skipped, and the answer is the list of sample rates.
  if (sampleRate == 0 && kbps != 0) {
    const std::vector<unsigned> all = AllMp3BitRates();
    if (std::find(all.begin(), all.end(), kbps) != all.end()) return std::string();
    return "MP3 carries " + Listed(all) + " kbit/s";
  }
  const std::vector<unsigned> bitRates = Mp3BitRates(sampleRate);
  if (bitRates.empty()) return "MP3 carries " + Listed(Mp3SampleRates()) + " Hz";
  if (kbps == 0 || std::find(bitRates.begin(), bitRates.end(), kbps) != bitRates.end()) return std::string();
  return "at " + std::to_string(sampleRate) + " Hz MP3 carries " + Listed(bitRates) + " kbit/s";
}

WaveFormatEx WaveFormatFromBytes(std::string_view bytes) {
  WaveFormatEx f{};
  // Bytes past the 18 of the header are ignored.
  std::memcpy(&f, bytes.data(), std::min(bytes.size(), sizeof f));
  return f;
}

}  // namespace ts
