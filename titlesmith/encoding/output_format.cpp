/*
 * Makes the startup MP3 format record and derives two things from such records: a block size and a
 * one-line description. The functions keep no state, and the arithmetic is done in 64 bits before
 * narrowing.
 */
#include "encoding/output_format.h"

namespace ts {

MpegLayer3WaveFormat StartupOutputFormat() {
  MpegLayer3WaveFormat f{};
  f.wfx.wFormatTag = kWaveFormatMpegLayer3;
  f.wfx.nChannels = 2;
  f.wfx.nSamplesPerSec = 44100;
  f.wfx.nAvgBytesPerSec = 16000;
  f.wfx.nBlockAlign = 1;
  f.wfx.wBitsPerSample = 0;
  // Counts the bytes of the fields after cbSize: 2 + 4 + 2 + 2 + 2.
  f.wfx.cbSize = 12;
  f.wID = kMpegLayer3IdMpeg;
  f.fdwFlags = kMpegLayer3FlagPaddingOff;
  f.nBlockSize = 417;
  f.nFramesPerBlock = 1;
  f.nCodecDelay = 1393;
  return f;
}

std::optional<std::uint16_t> BlockSizeFor(std::uint32_t avgBytesPerSec, std::uint32_t samplesPerSec) {
  if (samplesPerSec == 0) return std::nullopt;
  // For the startup format 16000 × 1152 = 18432000, and divided by 44100 that gives 417.
  const std::uint64_t product = std::uint64_t{avgBytesPerSec} * 1152u;
  if (product > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(product) / samplesPerSec);
}

std::string DescribeOutputFormat(const MpegLayer3WaveFormat& format) {
  // Widened first, so that a large byte rate times 8 cannot wrap.
  const std::uint32_t kbps = static_cast<std::uint32_t>(std::uint64_t{format.wfx.nAvgBytesPerSec} * 8u / 1000u);
  return std::to_string(kbps) + "kbit/s " + std::to_string(format.wfx.nSamplesPerSec) + "Hz " +
         (format.wfx.nChannels == 2 ? "Stereo" : "Mono");
}

}  // namespace ts
