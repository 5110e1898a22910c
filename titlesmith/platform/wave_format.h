#pragma once
// The format records of the codec layer and of the RIFF files, byte for byte
// as they stand in a "fmt " chunk: little-endian, packed, no padding; and
// the sample rates and bit rates an MP3 file carries. The codec manager
// converts between these records and the encoders write them. Plain C++,
// no Qt.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the format records are read and written as they lie in memory");

namespace ts {

inline constexpr std::uint16_t kWaveFormatPcm = 0x0001;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 0x0003;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;

#pragma pack(push, 1)
// WAVEFORMATEX: 18 bytes.
struct WaveFormatEx {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};

// MPEGLAYER3WAVEFORMAT: the 18-byte header and 12 bytes of its own, 30 bytes.
struct MpegLayer3WaveFormat {
  WaveFormatEx wfx;
  std::uint16_t wID = 0;
  std::uint32_t fdwFlags = 0;
  std::uint16_t nBlockSize = 0;
  std::uint16_t nFramesPerBlock = 0;
  std::uint16_t nCodecDelay = 0;
};
#pragma pack(pop)

static_assert(sizeof(WaveFormatEx) == 18);
static_assert(sizeof(MpegLayer3WaveFormat) == 30);

inline constexpr std::uint16_t kMpegLayer3IdMpeg = 1;
inline constexpr std::uint32_t kMpegLayer3FlagPaddingOff = 2;

// The sample rates an MP3 file carries (MPEG-1, -2 and -2.5 Layer III),
// ascending.
const std::vector<std::uint32_t>& Mp3SampleRates();
// The constant bit rates (kbit/s) an MP3 file carries at that sample rate,
// ascending; empty for a rate it does not carry.
std::vector<unsigned> Mp3BitRates(std::uint32_t sampleRate);
// Every bit rate of some MP3 sample rate, ascending.
std::vector<unsigned> AllMp3BitRates();
// Empty when an MP3 file carries kbps at sampleRate (kbps 0: the rate alone
// is asked about; sampleRate 0: the bit rate at some rate); otherwise what it
// does carry, for a message: "MP3 carries 8000, 11025, ... or 48000 Hz",
// "at 44100 Hz MP3 carries 32, 40, ... or 320 kbit/s".
std::string Mp3RateProblem(std::uint32_t sampleRate, unsigned kbps);

// One little-endian PCM sample as a full-range 32-bit value: 8 bits are
// unsigned, 16, 24 and 32 bits signed. Both encoders hand LAME their
// samples this way.
inline std::int32_t SampleToInt32(const unsigned char* p, unsigned bits) {
  switch (bits) {
    case 8:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0] ^ 0x80u) << 24);
    case 16:
      return static_cast<std::int32_t>((std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8) << 16);
    case 24:
      return static_cast<std::int32_t>((std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16)
                                       << 8);
    default:
      return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                       std::uint32_t{p[3]} << 24);
  }
}

// An 18-byte header from the first bytes of a "fmt " chunk; what the chunk
// does not hold stays zero (a 16-byte PCM header gives cbSize 0).
WaveFormatEx WaveFormatFromBytes(std::string_view bytes);

}  // namespace ts
