/*
 * Turns PCM recordings into MP3 through LAME, or into PCM of another sample rate through soxr,
 * behind stream functions that answer with result codes. Admit decides whether a pair of formats
 * can be converted; StreamOpen asks it again, builds the matching converter and enters it in a set
 * shared under a mutex, by which later calls tell an open handle from a closed one. A header is
 * prepared first, then StreamConvert feeds its source bytes to the converter, whose output queues
 * inside it and is drained into the caller's buffer, over several calls if need be. StreamClose
 * takes the handle out of the set and deletes the converter.
 */
#include "platform/codec_manager.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/lame_library.h"

namespace ts::acm {

namespace {

// The rates either side of a resampling may have: what recordings use, with
// room; a header claiming 3 Hz is a broken file, not a recording to stretch
// into gigabytes.
constexpr std::uint32_t kMinPcmRate = 1000;
constexpr std::uint32_t kMaxPcmRate = 768000;

// A rate counts as an MP3 rate exactly when Mp3BitRates lists bit rates for it, the same list
// NearestMp3BitRate chooses from.
bool IsMp3Rate(std::uint32_t rate) { return !Mp3BitRates(rate).empty(); }

// Samples per frame: 1152 for MPEG-1 (32000 Hz and up), 576 below.
unsigned Mp3FrameSamples(std::uint32_t rate) { return rate >= 32000 ? 1152 : 576; }

// Whether the converters take PCM of this shape; why not in words.
bool PcmShapeOk(const WaveFormatEx& f, const char* side, std::string* why) {
  // Stores the reason only when the caller wants one, and returns false so that a check can fail
  // in a single return.
  auto no = [&](std::string text) {
    if (why) *why = std::string(side) + ": " + text;
    return false;
  };
  if (f.wFormatTag != kWaveFormatPcm) return no("format tag " + std::to_string(f.wFormatTag) + ", not PCM (1)");
  if (f.nChannels != 1 && f.nChannels != 2)
    return no(std::to_string(f.nChannels) + " channels; the converter takes 1 or 2");
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24)
    return no(std::to_string(f.wBitsPerSample) + "-bit samples; the converter takes 8, 16 or 24 bits");
  // 24-bit stereo must say 2 * 24 / 8 = 6 bytes a frame. The converters step through the data both
  // by nBlockAlign and by the sample width, so where the two disagree they would read the wrong
  // bytes.
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
    return no("block align " + std::to_string(f.nBlockAlign) + ", but " + std::to_string(f.nChannels) +
              " channels of " + std::to_string(f.wBitsPerSample) + " bits take " +
              std::to_string(f.nChannels * f.wBitsPerSample / 8) + " bytes a frame");
  if (f.nSamplesPerSec < kMinPcmRate || f.nSamplesPerSec > kMaxPcmRate)
    return no(std::to_string(f.nSamplesPerSec) + " Hz; the converter takes " + std::to_string(kMinPcmRate) +
              " to " + std::to_string(kMaxPcmRate) + " Hz");
  return true;
}


// v spans the full 32-bit range; the result is written to p as bits / 8 bytes, lowest byte first.
inline void Int32ToSample(std::int32_t v, std::uint8_t* p, unsigned bits) {
  // Rounded to the narrower width, clipped at its top.
  const unsigned shift = 32 - bits;
  // Adding half a step before the shift rounds to the nearest value, in 64 bits because the sum
  // can pass the 32-bit range. At 16 bits, 0x7FFFFFFF + 0x8000 shifted by 16 gives 32768, one too
  // many for the sample.
  std::int64_t r = (static_cast<std::int64_t>(v) + (std::int64_t{1} << (shift - 1))) >> shift;
  const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1;
  // Only the top needs a clip: the lowest input, -2^31, comes out as exactly -32768 at 16 bits.
  if (r > top) r = top;
  const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
  switch (bits) {
    case 8:
      // 8-bit PCM is unsigned with silence at 128, so flipping the top bit moves -128..127 to
      // 0..255.
      p[0] = static_cast<std::uint8_t>(u ^ 0x80);
      break;
    case 16:
      p[0] = static_cast<std::uint8_t>(u);
      p[1] = static_cast<std::uint8_t>(u >> 8);
      break;
    default:
      p[0] = static_cast<std::uint8_t>(u);
      p[1] = static_cast<std::uint8_t>(u >> 8);
      p[2] = static_cast<std::uint8_t>(u >> 16);
      break;
  }
}

}  // namespace

// A converter turns whole source frames into output bytes, which it keeps
// until the stream hands them to the caller's destination buffer.
class Converter {
 public:
  // srcBlockAlign is the size of a source frame in bytes and must not be zero, since Feed divides
  // by it. PcmShapeOk rules zero out for the streams StreamOpen makes.
  explicit Converter(unsigned srcBlockAlign) : srcAlign_(srcBlockAlign) {}
  // StreamClose deletes through a Converter pointer, so without a virtual destructor the LAME or
  // soxr state would not be released properly.
  virtual ~Converter() = default;

  // Destination bytes for srcBytes source bytes, the stream's end included.
  virtual std::uint64_t OutputBound(std::uint64_t srcBytes) const = 0;

  // Appends source bytes; converts whole frames; at the end also gives out
  // what the converter holds. False when the converter fails.
  bool Feed(const std::uint8_t* src, std::size_t bytes, bool end) {
    // After the end, a call without data succeeds and does nothing, so a caller may repeat the end
    // flag; new bytes are refused.
    if (ended_) return bytes == 0;
    std::size_t frames = 0;
    const std::uint8_t* whole = src;
    // A caller's buffer may stop inside a frame, and the tail waits in carry_ to be completed
    // first. With 4-byte frames, 3 bytes carried and 10 new ones, 1 byte completes the carried
    // frame, 2 frames are converted straight from src and 1 byte is carried on.
    if (!carry_.empty()) {
      const std::size_t take = std::min<std::size_t>(bytes, srcAlign_ - carry_.size());
      carry_.insert(carry_.end(), src, src + take);
      src += take;
      bytes -= take;
      // If the frame is still short, src is used up by now, and the steps below find no frames and
      // nothing more to carry.
      if (carry_.size() == srcAlign_) {
        if (!Convert(carry_.data(), 1)) return false;
        carry_.clear();
      }
    }
    whole = src;
    frames = bytes / srcAlign_;
    if (frames > 0 && !Convert(whole, frames)) return false;
    const std::size_t rest = bytes - frames * srcAlign_;
    carry_.insert(carry_.end(), whole + frames * srcAlign_, whole + frames * srcAlign_ + rest);
    if (end) {
      // Set before Finish runs, so the library is flushed only once even when that fails.
      ended_ = true;
      carry_.clear();  // a frame cut short at the end of the recording holds no sample
      return Finish();
    }
    return true;
  }

  // Moves pending output into dst; returns the bytes moved.
  std::size_t Drain(std::uint8_t* dst, std::size_t room) {
    const std::size_t n = std::min(room, out_.size() - outPos_);
    if (n > 0) std::memcpy(dst, out_.data() + outPos_, n);
    outPos_ += n;
    // Once all output is out, the vector starts from its beginning again and reuses its memory, so
    // the queue does not grow with the length of the recording.
    if (outPos_ == out_.size()) {
      out_.clear();
      outPos_ = 0;
    }
    return n;
  }
  bool HasOutput() const { return outPos_ < out_.size(); }
  // The "Info" frame once the stream has ended (empty when it has none).
  virtual std::vector<std::uint8_t> InfoFrame() { return {}; }
  bool prepared = false;

 protected:
  // Takes count whole frames of srcAlign_ bytes, at least one, and queues the output through
  // Reserve.
  virtual bool Convert(const std::uint8_t* frames, std::size_t count) = 0;
  // Called once, at the end of the recording, to queue what the library still holds back.
  virtual bool Finish() = 0;
  // Room for n more output bytes at the end of out_; Commit(k) keeps k of them.
  std::uint8_t* Reserve(std::size_t n) {
    // mark_ remembers only the latest call and the pointer is good only until out_ grows again, so
    // one Reserve must be written and committed before the next.
    mark_ = out_.size();
    out_.resize(mark_ + n);
    return out_.data() + mark_;
  }
  void Commit(std::size_t k) { out_.resize(mark_ + k); }

  unsigned srcAlign_;

 private:
  std::vector<std::uint8_t> carry_;
  std::vector<std::uint8_t> out_;
  std::size_t outPos_ = 0;
  std::size_t mark_ = 0;
  bool ended_ = false;
};

namespace {

// Encodes PCM to MP3 at a constant bit rate. LAME gathers samples into frames of its own, so the
// bytes a call gives out need not belong to the samples it was given. A failed set-up shows only
// in ok(), which must be asked before anything else.
class LameConverter final : public Converter {
 public:
  LameConverter(std::shared_ptr<const lame::Library> library, const WaveFormatEx& src, std::uint16_t outChannels,
                unsigned kbps, bool infoFrame)
      : Converter(src.nBlockAlign), library_(std::move(library)), f_(library_->Fns()), src_(src) {
    lame_ = f_.lame_init();
    if (!lame_) return;
    // Mono recordings for a stereo file go in as two equal channels; stereo
    // recordings for a mono file are mixed down by the encoder.
    inChannels_ = outChannels == 2 ? 2 : src.nChannels;
    f_.lame_set_num_channels(lame_, inChannels_);
    f_.lame_set_in_samplerate(lame_, static_cast<int>(src.nSamplesPerSec));
    // The rates are equal because Admit demands it, so LAME does not resample.
    f_.lame_set_out_samplerate(lame_, static_cast<int>(src.nSamplesPerSec));
    f_.lame_set_mode(lame_, outChannels == 1 ? MONO : JOINT_STEREO);
    f_.lame_set_VBR(lame_, vbr_off);
    f_.lame_set_brate(lame_, static_cast<int>(kbps));
    // A stream that goes into a RIFF chunk as it comes has no tag frame to
    // seek back to; a plain MP3 file gets the "Info" frame over its first one.
    f_.lame_set_bWriteVbrTag(lame_, infoFrame ? 1 : 0);
    if (f_.lame_init_params(lame_) < 0) {
      // Closed here because the destructor passes over a null lame_.
      f_.lame_close(lame_);
      lame_ = nullptr;
    }
  }
  ~LameConverter() override {
    // This body runs before library_ is released, so the function table behind f_ is still there.
    if (lame_) f_.lame_close(lame_);
  }
  bool ok() const { return lame_ != nullptr; }

  std::vector<std::uint8_t> InfoFrame() override {
    std::vector<std::uint8_t> frame(2880);  // more than the largest MPEG Layer-3 frame
    const std::size_t n = f_.lame_get_lametag_frame(lame_, frame.data(), frame.size());
    frame.resize(n <= frame.size() ? n : 0);  // a larger n is the size it wanted, nothing copied
    return frame;
  }

  std::uint64_t OutputBound(std::uint64_t srcBytes) const override {
    // One frame is added for the one that bytes waiting in carry_ may complete. 4608 bytes of
    // 16-bit stereo count as 1153 frames, 1153 * 5 / 4 is 1441, and the bound is 15841 bytes.
    const std::uint64_t frames = srcBytes / src_.nBlockAlign + 1;
    // LAME's own bound for one call (1.25 × samples + 7200) and one flush.
    return frames * 5 / 4 + 7200 + 7200;
  }

 protected:
  bool Convert(const std::uint8_t* p, std::size_t count) override {
    const std::size_t room = count * 5 / 4 + 7200;
    std::uint8_t* out = Reserve(room);
    int n;
    // The channel counts differ only when a mono recording becomes a stereo file; it then takes
    // the other path, which copies its samples into both channels.
    if (src_.wBitsPerSample == 16 && src_.nChannels == inChannels_) {
      // 16-bit samples as they lie in the file (little-endian, like the host).
      if (inChannels_ == 2) {
        // count is samples per channel, as LAME counts them, not the total of both. This entry
        // point takes a non-const pointer, hence the const_cast.
        n = f_.lame_encode_buffer_interleaved(lame_, reinterpret_cast<short*>(const_cast<std::uint8_t*>(p)),
                                           static_cast<int>(count), out, static_cast<int>(room));
      } else {
        n = f_.lame_encode_buffer(lame_, reinterpret_cast<const short*>(p), nullptr, static_cast<int>(count), out,
                               static_cast<int>(room));
      }
    } else {
      left_.resize(count);
      right_.resize(count);
      const unsigned bytes = src_.wBitsPerSample / 8;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* f = p + i * src_.nBlockAlign;
        left_[i] = SampleToInt32(f, src_.wBitsPerSample);
        right_[i] = src_.nChannels == 2 ? SampleToInt32(f + bytes, src_.wBitsPerSample) : left_[i];
      }
      // LAME's int entry point expects samples scaled to the full range of int, which lets one
      // call serve 8, 16 and 24-bit recordings.
      n = f_.lame_encode_buffer_int(lame_, left_.data(), inChannels_ == 2 ? right_.data() : nullptr,
                                 static_cast<int>(count), out, static_cast<int>(room));
    }
    // A negative n is an error, while 0 is normal as long as LAME is still filling a frame. Commit
    // must follow in both cases, or the unused reserved bytes would go out as MP3 data.
    if (n < 0) {
      Commit(0);
      return false;
    }
    Commit(static_cast<std::size_t>(n));
    return true;
  }
  bool Finish() override {
    std::uint8_t* out = Reserve(7200 * 2);
    // The flush pads the last unfinished frame and gives out what LAME has buffered; without it
    // the end of the recording would be missing.
    const int n = f_.lame_encode_flush(lame_, out, 7200 * 2);
    Commit(n > 0 ? static_cast<std::size_t>(n) : 0);
    return n >= 0;
  }

 private:
  // Declared before f_, which is initialised from it; members are initialised in the order they
  // stand here.
  std::shared_ptr<const lame::Library> library_;  // kept loaded while the stream lives
  const lame::Functions& f_;
  WaveFormatEx src_;
  int inChannels_ = 2;
  lame_global_flags* lame_ = nullptr;
  std::vector<int> left_, right_;
};

// Changes the sample rate and keeps channels and sample width. 16-bit samples pass through soxr as
// they are; 8 and 24-bit ones are widened to 32 bits on the way in and rounded back by
// Int32ToSample on the way out.
class SoxrConverter final : public Converter {
 public:
  SoxrConverter(const WaveFormatEx& src, std::uint32_t outRate)
      : Converter(src.nBlockAlign), src_(src), outRate_(outRate) {
    direct16_ = src.wBitsPerSample == 16;
    // The _I types are interleaved, as PCM frames lie in a file, so the channels need not be
    // split.
    const soxr_datatype_t type = direct16_ ? SOXR_INT16_I : SOXR_INT32_I;
    soxr_io_spec_t io = soxr_io_spec(type, type);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(src.nSamplesPerSec, outRate, src.nChannels, &error, &io, &quality, &runtime);
    if (error) {
      soxr_delete(soxr_);
      soxr_ = nullptr;
    }
  }
  ~SoxrConverter() override {
    if (soxr_) soxr_delete(soxr_);
  }
  bool ok() const { return soxr_ != nullptr; }

  std::uint64_t OutputBound(std::uint64_t srcBytes) const override {
    const std::uint64_t frames = srcBytes / src_.nBlockAlign + 1;
    // Output frames have the source's size, so its block align serves both sides. 88200 bytes of
    // 16-bit mono from 44100 to 48000 Hz count as 44101 frames, which give 48001 + 1 + 2048 =
    // 50050 frames or 100100 bytes.
    return (frames * outRate_ / src_.nSamplesPerSec + 1 + 2048) * src_.nBlockAlign;
  }

 protected:
  bool Convert(const std::uint8_t* p, std::size_t count) override {
    const void* in = p;
    if (!direct16_) {
      wide_.resize(count * src_.nChannels);
      const unsigned bytes = src_.wBitsPerSample / 8;
      for (std::size_t i = 0; i < count * src_.nChannels; ++i) wide_[i] = SampleToInt32(p + i * bytes, src_.wBitsPerSample);
      in = wide_.data();
    }
    return Run(in, count);
  }
  // A null input tells soxr that the recording has ended.
  bool Finish() override { return Run(nullptr, 0); }

 private:
  // Runs the resampler over count frames (in nullptr: drains it) until it
  // has taken them all and given out everything it can.
  bool Run(const void* in, std::size_t count) {
    const std::size_t sampleBytes = direct16_ ? 2 : 4;
    // The frame size on soxr's side, not in the file: 24-bit stereo takes 8 bytes here and 6 in
    // out_.
    const std::size_t frameBytes = sampleBytes * src_.nChannels;
    std::size_t taken = 0;
    for (;;) {
      // Space for what the remaining input should yield, plus 1024 frames for output held back
      // earlier; the spare also keeps the room above zero while draining. 4410 frames from 44100
      // to 22050 Hz get 2205 + 1024 = 3229.
      const std::size_t room =
          static_cast<std::size_t>((static_cast<std::uint64_t>(count - taken) * outRate_) / src_.nSamplesPerSec) + 1024;
      std::size_t done = 0, made = 0;
      std::uint8_t* target;
      if (direct16_) {
        target = Reserve(room * frameBytes);
      } else {
        wideOut_.resize(room * src_.nChannels);
        target = reinterpret_cast<std::uint8_t*>(wideOut_.data());
      }
      const void* from = in ? static_cast<const std::uint8_t*>(in) + taken * frameBytes : nullptr;
      soxr_error_t error = soxr_process(soxr_, from, in ? count - taken : 0, &done, target, room, &made);
      if (error) {
        if (direct16_) Commit(0);
        return false;
      }
      if (direct16_) {
        Commit(made * frameBytes);
      } else {
        // Reserved at the exact size, so no Commit has to cut it back.
        std::uint8_t* out = Reserve(made * src_.nBlockAlign);
        const unsigned bytes = src_.wBitsPerSample / 8;
        for (std::size_t i = 0; i < made * src_.nChannels; ++i) Int32ToSample(wideOut_[i], out + i * bytes, src_.wBitsPerSample);
      }
      taken += done;
      // While feeding, a completely filled buffer may mean more output is waiting, so the loop
      // ends only when all input is taken and room was left. While draining, soxr is asked again
      // until it makes nothing.
      if (in ? (taken >= count && made < room) : made == 0) return true;
    }
  }

  WaveFormatEx src_;
  std::uint32_t outRate_;
  bool direct16_ = true;
  soxr_t soxr_ = nullptr;
  std::vector<std::int32_t> wide_, wideOut_;
};

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
// The converters of the open streams. The set does not own them; it only says which pointers are
// valid.
std::set<Converter*>& Live() {
  static std::set<Converter*> live;
  return live;
}
// Looks the pointer up without following it, so a handle that has been closed can still be asked
// about.
bool IsLive(Stream s) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  return s != nullptr && Live().count(s) != 0;
}

}  // namespace

bool Mp3EncoderInstalled() { return lame::Library::Shared()->Loaded(); }

// The encoder is looked for last, so formats that cannot work are reported as such even where LAME
// is not installed. why may be null; on success it is cleared.
unsigned Admit(std::string_view srcFormat, std::string_view dstFormat, std::string* why) {
  auto no = [&](unsigned code, std::string text) {
    if (why) *why = std::move(text);
    return code;
  };
  if (srcFormat.size() < 16 || dstFormat.size() < 16) return no(kInvalidParam, "a format record of under 16 bytes");
  const WaveFormatEx src = WaveFormatFromBytes(srcFormat);
  const WaveFormatEx dst = WaveFormatFromBytes(dstFormat);
  if (!PcmShapeOk(src, "the recording", why)) return kNotPossible;
  if (dst.wFormatTag == kWaveFormatMpegLayer3) {
    if (dst.nChannels != 1 && dst.nChannels != 2)
      return no(kNotPossible, "the output: " + std::to_string(dst.nChannels) + " channels; MP3 carries 1 or 2");
    if (!IsMp3Rate(dst.nSamplesPerSec))
      return no(kNotPossible, "the output: " + Mp3RateProblem(dst.nSamplesPerSec, 0));
    // The MP3 path does not change the rate: a 48000 Hz recording meant for a 44100 Hz MP3 has to
    // pass through a PCM to PCM stream first.
    if (dst.nSamplesPerSec != src.nSamplesPerSec)
      return no(kNotPossible, "the recording is at " + std::to_string(src.nSamplesPerSec) + " Hz, the output at " +
                                  std::to_string(dst.nSamplesPerSec) + " Hz");
    if (!Mp3EncoderInstalled())
      return no(kNoDriver, lame::NotInstalledText());
  } else if (dst.wFormatTag == kWaveFormatPcm) {
    if (!PcmShapeOk(dst, "the output", why)) return kNotPossible;
    // SoxrConverter sizes and writes its output with the source's format, which is right only
    // under this rule.
    if (dst.nChannels != src.nChannels || dst.wBitsPerSample != src.wBitsPerSample)
      return no(kNotPossible, "the resampler keeps the channels and the sample width");
  } else {
    return no(kNotPossible, "the output: format tag " + std::to_string(dst.wFormatTag) + " is neither MP3 nor PCM");
  }
  if (why) why->clear();
  return kNoError;
}

// Given a place for the handle, a refusal leaves it null. The flag kOpenNonRealtime is compulsory,
// and kOpenInfoFrame matters only for MP3 output.
unsigned StreamOpen(Stream* stream, std::string_view srcFormat, std::string_view dstFormat, std::uint32_t flags) {
  if (!stream) return kInvalidParam;
  *stream = nullptr;
  if (flags & ~(kOpenNonRealtime | kOpenInfoFrame)) return kInvalidFlag;
  if (!(flags & kOpenNonRealtime)) return kNotPossible;  // nothing here keeps up in real time on request
  if (const unsigned code = Admit(srcFormat, dstFormat, nullptr); code != kNoError) return code;
  const WaveFormatEx src = WaveFormatFromBytes(srcFormat);
  const WaveFormatEx dst = WaveFormatFromBytes(dstFormat);

  std::unique_ptr<Converter> converter;
  try {
    if (dst.wFormatTag == kWaveFormatMpegLayer3) {
      // The format record holds bytes per second: 16000 * 8 / 1000 gives 128 kbps. The product is
      // made in 64 bits so that a large value cannot wrap, and the result is then moved to a bit
      // rate MP3 has at this sample rate.
      const unsigned kbps = NearestMp3BitRate(dst.nSamplesPerSec,
                                              static_cast<unsigned>(std::uint64_t{dst.nAvgBytesPerSec} * 8 / 1000));
      auto lame = std::make_unique<LameConverter>(lame::Library::Shared(), src, dst.nChannels, kbps,
                                                  (flags & kOpenInfoFrame) != 0);
      if (!lame->ok()) return kNotPossible;
      converter = std::move(lame);
    } else {
      auto soxr = std::make_unique<SoxrConverter>(src, dst.nSamplesPerSec);
      if (!soxr->ok()) return kNotPossible;
      converter = std::move(soxr);
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  std::lock_guard<std::mutex> lock(LiveMutex());
  // The unique_ptr lets go only after the set knows the pointer; from then on StreamClose is what
  // deletes the converter.
  Live().insert(converter.get());
  *stream = converter.release();
  return kNoError;
}

unsigned StreamSize(Stream stream, std::uint32_t srcBytes, std::uint32_t* dstBytes, std::uint32_t flags) {
  if (!IsLive(stream)) return kInvalidHandle;
  if (flags != kSizeSource) return kInvalidFlag;
  if (!dstBytes) return kInvalidParam;
  const std::uint64_t bound = stream->OutputBound(srcBytes);
  // The bound can outgrow the 32-bit result: 10,000,000 bytes of 16-bit mono taken from 1000 to
  // 768000 Hz would need over 7 billion bytes. The caller then has to ask for a smaller piece.
  if (bound > 0xFFFFFFFFu) return kNotPossible;
  *dstBytes = static_cast<std::uint32_t>(bound);
  return kNoError;
}

unsigned StreamPrepareHeader(Stream stream, StreamHeader* header, std::uint32_t flags) {
  if (!IsLive(stream)) return kInvalidHandle;
  if (flags != 0) return kInvalidFlag;
  // StreamConvert relies on these checks and does not repeat the ones on the buffers. An empty
  // source is allowed, since a call may only drain output or end the stream.
  if (!header || header->cbStruct != sizeof(StreamHeader) || header->prepared || !header->pbSrc ||
      !header->pbDst || header->cbDstLength == 0)
    return kInvalidParam;
  header->prepared = true;
  return kNoError;
}

// One call either feeds the converter and drains it, or only drains. A caller repeats it with
// cbSrcLength 0 while moreOutput is set: 10000 queued bytes leave through a 4096-byte buffer as
// 4096, 4096 and 1808.
unsigned StreamConvert(Stream stream, StreamHeader* header, std::uint32_t flags) {
  if (!IsLive(stream)) return kInvalidHandle;
  if (flags & ~kConvertEnd) return kInvalidFlag;
  if (!header || header->cbStruct != sizeof(StreamHeader) || !header->prepared) return kInvalidParam;
  header->cbSrcLengthUsed = 0;
  header->cbDstLengthUsed = 0;
  // With output pending and no new source, the call skips Feed, and with it the end flag;
  // kConvertEnd takes effect only on a call that finds the queue empty. With an empty queue, a
  // call without source still goes to Feed, which is how a stream can be ended without more data.
  if (!stream->HasOutput() || header->cbSrcLength > 0) {
    // Output left from an earlier call goes first; new source bytes are
    // taken only once the caller has had all of it.
    if (stream->HasOutput()) return kInvalidParam;
    try {
      if (!stream->Feed(header->pbSrc, header->cbSrcLength, (flags & kConvertEnd) != 0)) return kNotPossible;
    } catch (const std::bad_alloc&) {
      return kNoMemory;
    }
    // Feed keeps an incomplete frame itself, so the source counts as used to the last byte and
    // must not be offered again.
    header->cbSrcLengthUsed = header->cbSrcLength;
  }
  header->cbDstLengthUsed = static_cast<std::uint32_t>(stream->Drain(header->pbDst, header->cbDstLength));
  header->moreOutput = stream->HasOutput();
  return kNoError;
}

unsigned StreamUnprepareHeader(Stream stream, StreamHeader* header, std::uint32_t flags) {
  if (!IsLive(stream)) return kInvalidHandle;
  if (flags != 0) return kInvalidFlag;
  if (!header || !header->prepared) return kInvalidParam;
  header->prepared = false;
  return kNoError;
}

unsigned StreamClose(Stream stream, std::uint32_t flags) {
  if (flags != 0) return kInvalidFlag;
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    // Looking up and erasing happen under one lock, so of two calls closing the same handle one
    // gets kInvalidHandle and the converter is deleted once.
    if (!stream || Live().erase(stream) == 0) return kInvalidHandle;
  }
  // Done after the lock is released, so other streams need not wait while the library frees its
  // state. Output not yet drained is lost.
  delete stream;
  return kNoError;
}

// A resampling stream has no such frame: it succeeds with an empty vector, so callers look at the
// size as well as the code.
unsigned StreamInfoFrame(Stream stream, std::vector<std::uint8_t>* frame) {
  if (!IsLive(stream)) return kInvalidHandle;
  if (!frame) return kInvalidParam;
  try {
    *frame = stream->InfoFrame();
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return kNoError;
}

unsigned MetricsMaxFormatSize(std::uint32_t* size) {
  if (!size) return kInvalidParam;
  *size = sizeof(MpegLayer3WaveFormat);
  return kNoError;
}

// Returns 0 when the sample rate has no MP3 bit rates.
unsigned NearestMp3BitRate(std::uint32_t sampleRate, unsigned kbps) {
  unsigned best = 0;
  for (unsigned r : Mp3BitRates(sampleRate)) {
    const unsigned d = r > kbps ? r - kbps : kbps - r;
    const unsigned bd = best > kbps ? best - kbps : kbps - best;
    // best == 0 means none chosen yet; without that test a request of 10 kbps would lie nearer to
    // 0 than to 32 and nothing would be picked. On a tie, as with 144 between 128 and 160, the
    // rate listed first stays.
    if (best == 0 || d < bd) best = r;
  }
  return best;
}

// Fills in the record without checking it; whether the combination is possible is for Admit to
// say.
MpegLayer3WaveFormat Mp3Format(std::uint16_t channels, std::uint32_t sampleRate, unsigned kbps) {
  MpegLayer3WaveFormat f{};
  f.wfx.wFormatTag = kWaveFormatMpegLayer3;
  f.wfx.nChannels = channels;
  f.wfx.nSamplesPerSec = sampleRate;
  f.wfx.nAvgBytesPerSec = kbps * 1000 / 8;
  f.wfx.nBlockAlign = 1;
  f.wfx.wBitsPerSample = 0;
  // The bytes that follow the WaveFormatEx part: wID 2, fdwFlags 4, and 2 each for nBlockSize,
  // nFramesPerBlock and nCodecDelay.
  f.wfx.cbSize = 12;
  f.wID = kMpegLayer3IdMpeg;
  f.fdwFlags = kMpegLayer3FlagPaddingOff;
  // The length of an unpadded frame, rounded down: 128 kbps at 44100 Hz gives 16000 * 1152 / 44100
  // = 417 bytes. A zero rate gives 0 instead of a division by zero.
  f.nBlockSize = sampleRate ? static_cast<std::uint16_t>(std::uint64_t{f.wfx.nAvgBytesPerSec} *
                                                        Mp3FrameSamples(sampleRate) / sampleRate)
                            : 0;
  f.nFramesPerBlock = 1;
  f.nCodecDelay = 1393;
  return f;
}

}  // namespace ts::acm
