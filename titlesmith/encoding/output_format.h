#pragma once
// The output format of both encoders: one MPEG Layer-3 record (the records
// themselves and the rates an MP3 file carries are the ground floor's,
// platform/wave_format.h).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/wave_format.h"

namespace ts {

// The output format as the main window is created with it: stereo,
// 44100 Hz, 16000 bytes per second (128 kbit/s), block size 417.
MpegLayer3WaveFormat StartupOutputFormat();

// ⌊avgBytesPerSec × 1152 ÷ samplesPerSec⌋ in unsigned 32-bit arithmetic, kept
// in the 16-bit block-size field. nullopt when there is no such value: a rate
// of 0, or a product that does not fit in 32 bits.
std::optional<std::uint16_t> BlockSizeFor(std::uint32_t avgBytesPerSec, std::uint32_t samplesPerSec);

// "128kbit/s 44100Hz Stereo": the bit rate from the byte rate (integer
// division), the sample rate, and Stereo for two channels, Mono for any other
// count. ASCII.
std::string DescribeOutputFormat(const MpegLayer3WaveFormat& format);

}  // namespace ts
