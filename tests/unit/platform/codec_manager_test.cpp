// The codec manager stand-in: its result codes, the formats it takes and
// refuses, and the end of a stream reaching the caller.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "encoding/output_format.h"
#include "platform/codec_manager.h"
#include "wav_writer.h"

using namespace ts;

namespace {

// The view points into the caller's struct and owns nothing. For a temporary such as Pcm(...) it
// holds only until the end of the full expression, so a caller that keeps the bytes must copy
// them.
std::string_view Bytes(const WaveFormatEx& f) { return {reinterpret_cast<const char*>(&f), sizeof f}; }
std::string_view Bytes(const MpegLayer3WaveFormat& f) { return {reinterpret_cast<const char*>(&f), sizeof f}; }

// The block align and the byte rate are derived, so the result always agrees with itself: 2
// channels of 16 bits give 2 * 16 / 8 = 4 bytes a frame, and 44100 * 4 = 176400 bytes a second.
// Tests that need a wrong format change a field afterwards.
WaveFormatEx Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  WaveFormatEx f;
  f.wFormatTag = kWaveFormatPcm;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

TEST(CodecManager, OpensWhatItConvertsAndRefusesTheRest) {
  const MpegLayer3WaveFormat mp3 = StartupOutputFormat();
  WaveFormatEx floatSource = Pcm(2, 44100, 32);
  floatSource.wFormatTag = kWaveFormatIeeeFloat;
  // Stereo at 16 bits needs a block align of 4. Only that field is changed to 3, so it alone
  // contradicts the channels and bits.
  WaveFormatEx badAlign = Pcm(2, 44100, 16);
  badAlign.nBlockAlign = 3;
  MpegLayer3WaveFormat sixChannels = mp3;
  sixChannels.wfx.nChannels = 6;
  // The formats are kept as std::string copies because the Pcm(...) temporaries, and the views
  // Bytes gives of them, are gone once the table is built.
  const struct {
    const char* name;
    std::string src, dst;
    unsigned expected;
  } cases[] = {
      {"16-bit stereo to MP3", std::string(Bytes(Pcm(2, 44100, 16))), std::string(Bytes(mp3)), acm::kNoError},
      {"8-bit mono to MP3", std::string(Bytes(Pcm(1, 44100, 8))), std::string(Bytes(mp3)), acm::kNoError},
      {"rate differs", std::string(Bytes(Pcm(2, 48000, 16))), std::string(Bytes(mp3)), acm::kNotPossible},
      {"float source", std::string(Bytes(floatSource)), std::string(Bytes(mp3)), acm::kNotPossible},
      {"block align wrong", std::string(Bytes(badAlign)), std::string(Bytes(mp3)), acm::kNotPossible},
      {"six channels out", std::string(Bytes(Pcm(2, 44100, 16))), std::string(Bytes(sixChannels)), acm::kNotPossible},
      {"resample 48000 to 44100", std::string(Bytes(Pcm(2, 48000, 16))), std::string(Bytes(Pcm(2, 44100, 16))),
       acm::kNoError},
      {"resample changing width", std::string(Bytes(Pcm(2, 48000, 16))), std::string(Bytes(Pcm(2, 44100, 24))),
       acm::kNotPossible},
      {"resample changing channels", std::string(Bytes(Pcm(2, 48000, 16))), std::string(Bytes(Pcm(1, 44100, 16))),
       acm::kNotPossible},
      {"source too short", std::string(10, '\0'), std::string(Bytes(mp3)), acm::kInvalidParam},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh null handle for each case: the check below then shows that a refused open leaves it
    // null and an accepted one sets it.
    acm::Stream s = nullptr;
    EXPECT_EQ(acm::StreamOpen(&s, c.src, c.dst, acm::kOpenNonRealtime), c.expected);
    EXPECT_EQ(s != nullptr, c.expected == acm::kNoError);
    if (s) {
      EXPECT_EQ(acm::StreamClose(s, 0), acm::kNoError);
    }
  }
  acm::Stream s = nullptr;
  // Both formats are a pair the table above accepts, so the unknown flag is the only ground for
  // refusal here, and the null handle pointer the only one in the next call.
  EXPECT_EQ(acm::StreamOpen(&s, Bytes(Pcm(2, 44100, 16)), Bytes(mp3), 0x8000), acm::kInvalidFlag);
  EXPECT_EQ(acm::StreamOpen(nullptr, Bytes(Pcm(2, 44100, 16)), Bytes(mp3), acm::kOpenNonRealtime),
            acm::kInvalidParam);
}

TEST(CodecManager, HandlesAndHeadersAreChecked) {
  acm::Stream s = nullptr;
  ASSERT_EQ(acm::StreamOpen(&s, Bytes(Pcm(2, 44100, 16)), Bytes(StartupOutputFormat()), acm::kOpenNonRealtime),
            acm::kNoError);
  std::uint32_t size = 0;
  EXPECT_EQ(acm::StreamSize(s, 4096, &size, acm::kSizeSource), acm::kNoError);
  // 4096 source bytes are 1024 frames of 4 bytes; 1024 * 5 / 4 + 7200 = 8480 is the least room the
  // size query may ask for.
  EXPECT_GE(size, 4096u / 4 * 5 / 4 + 7200);
  EXPECT_EQ(acm::StreamSize(s, 4096, nullptr, acm::kSizeSource), acm::kInvalidParam);

  std::vector<std::uint8_t> src(4096), dst(size);
  acm::StreamHeader h;
  EXPECT_EQ(acm::StreamConvert(s, &h, 0), acm::kInvalidParam);  // not prepared
  // The header only points at the two vectors, so they must live, and not be resized, until it is
  // unprepared.
  h.pbSrc = src.data();
  h.cbSrcLength = 4096;
  h.pbDst = dst.data();
  h.cbDstLength = size;
  EXPECT_EQ(acm::StreamPrepareHeader(s, &h, 0), acm::kNoError);
  // The refused flag must leave the header prepared: the next call converts with the same header
  // and takes all 4096 bytes.
  EXPECT_EQ(acm::StreamConvert(s, &h, 0x1), acm::kInvalidFlag);
  EXPECT_EQ(acm::StreamConvert(s, &h, 0), acm::kNoError);
  EXPECT_EQ(h.cbSrcLengthUsed, 4096u);
  EXPECT_EQ(acm::StreamUnprepareHeader(s, &h, 0), acm::kNoError);
  EXPECT_EQ(acm::StreamClose(s, 0), acm::kNoError);
  // A closed stream is no stream.
  EXPECT_EQ(acm::StreamSize(s, 4096, &size, acm::kSizeSource), acm::kInvalidHandle);
  // The variable still holds the old, non-null value, so the manager has to recognise a handle it
  // has already closed; null is checked separately.
  EXPECT_EQ(acm::StreamClose(s, 0), acm::kInvalidHandle);
  EXPECT_EQ(acm::StreamClose(nullptr, 0), acm::kInvalidHandle);

  std::uint32_t largest = 0;
  EXPECT_EQ(acm::MetricsMaxFormatSize(&largest), acm::kNoError);
  // 18 bytes of WaveFormatEx plus the 12 extra bytes that an MP3 format announces in cbSize.
  EXPECT_EQ(largest, 30u);
}

// All output of a stream, the last block converted with or without the end flag.
std::string ConvertAll(const WaveFormatEx& src, std::string_view dst, const std::string& samples, bool endFlag,
                       std::uint32_t dstRoom = 0) {
  acm::Stream s = nullptr;
  EXPECT_EQ(acm::StreamOpen(&s, Bytes(src), dst, acm::kOpenNonRealtime), acm::kNoError);
  // ASSERT macros need a function returning void, so a failed open is recorded by the EXPECT above
  // and ends here with an empty result.
  if (!s) return {};
  // Whole frames, so no sample is split between two calls: 4 bytes a frame give blocks of 4096
  // bytes.
  const std::uint32_t block = src.nBlockAlign * 1024u;
  std::uint32_t size = 0;
  acm::StreamSize(s, block, &size, acm::kSizeSource);
  // A caller's room replaces the size the stream asked for; a small one forces the moreOutput loop
  // below to run. Zero keeps the stream's own size.
  if (dstRoom) size = dstRoom;
  std::vector<std::uint8_t> in(block), out(size);
  acm::StreamHeader h;
  h.pbSrc = in.data();
  h.cbSrcLength = block;
  h.pbDst = out.data();
  h.cbDstLength = size;
  EXPECT_EQ(acm::StreamPrepareHeader(s, &h, 0), acm::kNoError);
  std::string result;
  // The last block may be short: 24000 stereo 16-bit frames are 96000 bytes, that is 23 blocks of
  // 4096 and one of 1792. Only the block that reaches the end may carry the end flag.
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const std::size_t n = std::min<std::size_t>(block, samples.size() - at);
    std::copy_n(samples.data() + at, n, in.data());
    h.cbSrcLength = static_cast<std::uint32_t>(n);
    const std::uint32_t flags = (endFlag && at + n == samples.size()) ? acm::kConvertEnd : 0;
    EXPECT_EQ(acm::StreamConvert(s, &h, flags), acm::kNoError);
    result.append(reinterpret_cast<const char*>(out.data()), h.cbDstLengthUsed);
    // The output buffer is reused by each call, so its bytes are appended at once. A source length
    // of zero keeps the block from being fed twice, while the same flags let an unfinished flush
    // go on.
    while (h.moreOutput) {
      h.cbSrcLength = 0;
      EXPECT_EQ(acm::StreamConvert(s, &h, flags), acm::kNoError);
      result.append(reinterpret_cast<const char*>(out.data()), h.cbDstLengthUsed);
    }
  }
  acm::StreamUnprepareHeader(s, &h, 0);
  acm::StreamClose(s, 0);
  return result;
}

TEST(CodecManager, EndFlagGivesOutWhatTheConvertersHold) {
  test::WavSpec spec;
  spec.seconds = 0.5;
  const std::string samples = test::WavSamples(spec);
  const MpegLayer3WaveFormat mp3 = StartupOutputFormat();
  const std::string held = ConvertAll(Pcm(2, 44100, 16), Bytes(mp3), samples, false);
  const std::string flushed = ConvertAll(Pcm(2, 44100, 16), Bytes(mp3), samples, true);
  EXPECT_GT(flushed.size(), held.size());
  // What came out without the flag must be an exact prefix: the flag may add the held tail but not
  // change earlier bytes.
  EXPECT_EQ(flushed.substr(0, held.size()), held);
  // A destination buffer too small for the flush: the rest comes on the next calls.
  EXPECT_EQ(ConvertAll(Pcm(2, 44100, 16), Bytes(mp3), samples, true, 500), flushed);

  spec.sampleRate = 48000;
  const std::string pcm48 = test::WavSamples(spec);  // 24000 frames
  const WaveFormatEx out = Pcm(2, 44100, 16);
  const std::string drained = ConvertAll(Pcm(2, 48000, 16), Bytes(out), pcm48, true);
  // 24000 frames * 44100 / 48000 = 22050 frames, at 4 bytes each; rounding may cost or add one.
  EXPECT_NEAR(static_cast<double>(drained.size() / 4), 22050.0, 1.0);
  EXPECT_LT(ConvertAll(Pcm(2, 48000, 16), Bytes(out), pcm48, false).size(), drained.size());
}

TEST(CodecManager, ResamplingKeepsEveryWidth) {
  for (const std::uint16_t bits : std::initializer_list<std::uint16_t>{8, 16, 24}) {
    SCOPED_TRACE(bits);
    test::WavSpec spec;
    spec.channels = 1;
    spec.bitsPerSample = bits;
    spec.sampleRate = 22050;
    spec.seconds = 0.5;
    spec.frequency = 100;  // far below both rates' limits: the tone passes unchanged
    const std::string in = test::WavSamples(spec);
    const std::string out = ConvertAll(Pcm(1, 22050, bits), Bytes(Pcm(1, 44100, bits)), in, true);
    const std::size_t bytes = bits / 8;
    ASSERT_NEAR(static_cast<double>(out.size() / bytes), 22050.0, 1.0);
    // Every other output sample lies on an input sample of the tone.
    spec.sampleRate = 44100;
    const std::string expected = test::WavSamples(spec);
    double worst = 0;
    // Both ends of the roughly 22050 samples are left out, so the start and the drained tail do
    // not count in the comparison.
    for (std::size_t i = 2000; i < 20000; ++i) {
      // Scales one little-endian sample to -1..1. 8-bit samples are unsigned around 128; wider
      // ones are shifted up until their sign bit is bit 31, so the 16-bit bytes 00 80 become
      // -2147483648 and then -1.0.
      auto value = [&](const std::string& s) {
        std::int32_t v = 0;
        for (std::size_t k = 0; k < bytes; ++k) v |= static_cast<unsigned char>(s[i * bytes + k]) << (8 * k);
        if (bits == 8) return (v - 128) / 128.0;
        v <<= 32 - bits;
        return v / 2147483648.0;
      };
      worst = std::max(worst, std::abs(value(out) - value(expected)));
    }
    // One 8-bit step is 1/128, about 0.008, so 0.03 allows nearly four steps; for 16 bits 0.001 is
    // about 33 steps of 1/32768.
    EXPECT_LT(worst, bits == 8 ? 0.03 : 0.001);
  }
}

TEST(CodecManager, Mp3FormatsOffered) {
  EXPECT_EQ(acm::Mp3SampleRates().front(), 8000u);
  EXPECT_EQ(acm::Mp3SampleRates().back(), 48000u);
  EXPECT_EQ(acm::Mp3BitRates(44100).back(), 320u);
  EXPECT_EQ(acm::Mp3BitRates(22050).back(), 160u);
  EXPECT_EQ(acm::Mp3BitRates(11025).back(), 64u);
  EXPECT_TRUE(acm::Mp3BitRates(44000).empty());
  // The neighbours at 44100 Hz are 128 and 160, and 136 is nearer to 128. A wish below the table
  // gives its lowest entry, 32; at 22050 Hz 144 is itself an entry.
  EXPECT_EQ(acm::NearestMp3BitRate(44100, 136), 128u);
  EXPECT_EQ(acm::NearestMp3BitRate(44100, 8), 32u);
  EXPECT_EQ(acm::NearestMp3BitRate(22050, 144), 144u);

  const MpegLayer3WaveFormat f = acm::Mp3Format(1, 22050, 56);
  EXPECT_EQ(f.wfx.wFormatTag, kWaveFormatMpegLayer3);
  EXPECT_EQ(f.wfx.nChannels, 1);
  EXPECT_EQ(f.wfx.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.wfx.nAvgBytesPerSec, 7000u);
  EXPECT_EQ(f.wfx.nBlockAlign, 1);
  EXPECT_EQ(f.wfx.cbSize, 12);
  EXPECT_EQ(f.wID, 1);
  EXPECT_EQ(f.fdwFlags, 2u);
  // 576 / 8 * 56000 / 22050 = 182.86, cut down to whole bytes.
  EXPECT_EQ(f.nBlockSize, 182);  // one 576-sample frame at 56 kbit/s
  EXPECT_EQ(f.nFramesPerBlock, 1);
  EXPECT_EQ(f.nCodecDelay, 1393);
  const MpegLayer3WaveFormat start = acm::Mp3Format(2, 44100, 128);
  EXPECT_EQ(std::string(Bytes(start)), std::string(Bytes(StartupOutputFormat())));
}

}  // namespace
