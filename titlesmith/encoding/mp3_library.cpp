/*
 * Encodes one PCM or float WAVE recording to constant-bit-rate MP3 through LAME and builds the
 * ID3v2 tag. Prepare checks the job and the recording's header, opens the file at its first sample
 * and sets up a LAME handle, all gathered in a State. Run takes that State over, reads it block by
 * block, widens samples where needed and hands the stream to an Mp3FileWriter, with the tag in
 * front and the Info frame at the end. Each Run therefore needs a successful Prepare of its own.
 * Failure details stay in error_.
 */
#include "encoding/mp3_library.h"

#include <lame/lame.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "encoding/codec_encode.h"
#include "platform/file_open.h"
#include "platform/path_text.h"
#include "platform/sjis.h"
#include "recordings/file_names.h"

namespace ts::mp3lib {

namespace {


// How the samples of a recording lie in its "data" chunk.
enum class SampleKind { Unsigned8, Signed16, Signed24, Signed32, Float32 };

constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

// Sample frames per block read from the recording: four MPEG-1 frames.
constexpr int kBlockFrames = 4 * 1152;

// Little-endian, as WAVE headers are: bytes 03 00 give 3. The casts to unsigned char keep a byte
// of 0x80 or more from being sign-extended. The caller makes sure that at + 1 lies within bytes.
std::uint16_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::shared_ptr<const LameLibrary> SharedLameLibrary() { return lame::Library::Shared(); }


// Takes Shift-JIS texts and converts a copy, so the caller's items stay as they were.
std::string Id3v2Tag(const LameLibrary& library, const std::vector<riff::InfoItem>& info) {
  std::vector<riff::InfoItem> utf8 = info;
  for (riff::InfoItem& item : utf8) item.text = sjis::ToUtf8(item.text);
  return Id3v2TagOfUtf8(library, utf8);
}

// Gives an empty string when the library is not loaded or yields no handle; Run treats an empty
// tag as a failure.
std::string Id3v2TagOfUtf8(const LameLibrary& library, const std::vector<riff::InfoItem>& info) {
  if (!library.Loaded()) return std::string();
  const lame::Functions& f = library.Fns();
  // A handle of its own that encodes nothing: the tag functions keep their
  // frames in it. id3tag_init puts in the library's own "TSSE", which the
  // program's text replaces.
  lame_global_flags* gf = f.lame_init();
  if (!gf) return std::string();
  f.id3tag_init(gf);
  // The three INFO items under their frame names; the night's frames
  // (album, album artist, track, year, date) come by their own names.
  static constexpr std::pair<std::string_view, const char*> kFrames[] = {
      {"INAM", "TIT2"}, {"IART", "TPE1"}, {"ISFT", "TSSE"}, {"TALB", "TALB"},
      {"TPE2", "TPE2"}, {"TRCK", "TRCK"}, {"TYER", "TYER"}, {"TDAT", "TDAT"}};
  // An item whose id is not in the table is skipped without an error.
  for (const riff::InfoItem& item : info) {
    for (const auto& [id, frame] : kFrames) {
      if (item.id != id) continue;
      // The library takes UTF-16 in host order behind a byte order mark.
      std::u16string text = u"\uFEFF" + sjis::Utf8ToUtf16(item.text);
      f.id3tag_set_textinfo_utf16(gf, frame, reinterpret_cast<const unsigned short*>(text.c_str()));
    }
  }
  // 1024 bytes is only a first guess. If the library answers 3000, nothing usable has been written
  // yet, so the buffer grows to 3000 and the second call fits; a smaller answer trims the buffer
  // to the tag's length.
  std::string tag(1024, '\0');
  for (;;) {
    const std::size_t n = f.lame_get_id3v2_tag(gf, reinterpret_cast<unsigned char*>(tag.data()), tag.size());
    const bool fits = n <= tag.size();
    tag.resize(n);  // a larger n is the size it needs: once more with that room
    if (fits) break;
  }
  f.lame_close(gf);
  return tag;
}

std::filesystem::path LibraryDestination(const std::filesystem::path& folder, const std::string& rowText) {
  // Joined as text, not with "/": the folder ends with its separator, and a
  // row text is a name in that folder whatever it starts with.
  return Utf8ToPath(PathToUtf8(folder) + sjis::ToUtf8(ReplaceExtension(rowText, ".mp3")));
}

LibraryJob LibraryJobFor(const std::filesystem::path& recording, const std::filesystem::path& destination,
                         const std::string& title, const std::string& performer, const MpegLayer3WaveFormat& format,
                         Mp3Form form) {
  LibraryJob job;
  job.source = recording;
  job.destination = destination;
  // Bytes per second to kilobits per second: 16000 × 8 ÷ 1000 = 128. The 64-bit product cannot
  // overflow, and a rate below 125 bytes per second comes out as 0, which Prepare refuses.
  job.bitRate = static_cast<int>(std::uint64_t{format.wfx.nAvgBytesPerSec} * 8 / 1000);
  job.form = form;
  job.info = riff::TrackInfo(title, performer);
  return job;
}

// ---- one encode ---------------------------------------------------------------

struct LibraryEncoder::State {
  const lame::Functions* f = nullptr;
  lame_global_flags* gf = nullptr;
  std::FILE* in = nullptr;
  SampleKind kind = SampleKind::Signed16;
  int channels = 0;
  int bytesPerFrame = 0;             // nBlockAlign
  std::uint64_t framesLeft = 0;      // sample frames still to read
  std::uint64_t dataOffset = 0;

  // Closing goes through the function table, so the library must stay loaded as long as a State
  // exists; the encoder's library_ pointer sees to that.
  ~State() {
    if (gf) f->lame_close(gf);
    if (in) std::fclose(in);
  }
};

std::string LibraryErrorText(LibraryError error) {
  switch (error) {
    case LibraryError::ReadFailed: return "録音ファイルを最後まで読めません";
    case LibraryError::EncodeFailed: return "MP3 ライブラリがエンコードを断りました";
    case LibraryError::WriteFailed: return "MP3 ファイルを書き込めません";
    // None has no text of its own and falls to the numbered form below, as would a value outside
    // the enum.
    case LibraryError::None: break;
  }
  return "エラー " + std::to_string(static_cast<int>(error));
}

LibraryEncoder::LibraryEncoder(std::shared_ptr<const LameLibrary> library) : library_(std::move(library)) {}

// Defined here, where State is a complete type, because the owning pointer to it cannot be
// destroyed without that.
LibraryEncoder::~LibraryEncoder() = default;

// Clears the results of the previous job first, so that stopped_, readAll_ and allFrames_ describe
// this one alone. The new State is built in a local and stored in state_ only at the very end:
// after any failure state_ is empty and Run refuses to start.
bool LibraryEncoder::Prepare(const LibraryJob& job) {
  state_.reset();
  stopped_ = false;
  readAll_ = false;
  allFrames_ = 0;
  job_ = job;
  reason_.clear();
  auto fail = [this](std::string why, std::string reason = {}) {
    error_ = std::move(why);
    reason_ = std::move(reason);
    state_.reset();
    return false;
  };
  if (!library_ || !library_->Loaded()) {
    const std::string why = library_ ? library_->Error() : std::string();
    return fail(lame::NotInstalledText() + (why.empty() ? "" : " (" + why + ")"),
                codec::CodecResultMessage(codec::kResultNoDriver));
  }
  if (job.bitRate <= 0) return fail("no bit rate");
  if (job.frequency <= 0) return fail("no progress interval");

  auto state = std::make_unique<State>();
  state->f = &library_->Fns();
  state->in = OpenFile(job.source, "rb");
  if (!state->in) {
    // Saved at once, since the calls that build the message may change errno.
    const int code = errno;
    return fail("cannot open " + PathToUtf8(job.source) + ": " + std::strerror(code),
                code == ENOENT ? "録音ファイルがありません" : "録音ファイルを開けません");
  }
  riff::WaveInfo info;
  const riff::WaveStatus wave = riff::ReadWaveInfo(state->in, info);
  switch (wave) {
    case riff::WaveStatus::Ok:
      break;
    case riff::WaveStatus::CannotOpen:
      return fail("cannot read " + PathToUtf8(job.source), riff::WaveStatusText(wave, info));
    case riff::WaveStatus::NotRiffWave:
      return fail("not a RIFF WAVE file", riff::WaveStatusText(wave, info));
    case riff::WaveStatus::NoFmtFirst:
      return fail("the WAVE file does not begin with its format", riff::WaveStatusText(wave, info));
    case riff::WaveStatus::NoData:
      return fail("the WAVE file has no data", riff::WaveStatusText(wave, info));
  }

  const WaveFormatEx& fmt = info.format;
  std::uint16_t tag = fmt.wFormatTag;
  // An extensible header names its real format in the first two bytes of
  // its sub-format.
  if (tag == kWaveFormatExtensible && info.header.size() >= 26) tag = U16At(info.header, 24);
  if (fmt.nChannels < 1 || fmt.nChannels > 2)
    return fail("the library takes one or two channels", "モノラルかステレオの録音ではありません");
  // The upper bound is there because LAME takes the rate as an int.
  if (fmt.nSamplesPerSec == 0 || fmt.nSamplesPerSec > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    return fail("no sample rate");
  if (fmt.nBlockAlign == 0 || fmt.nBlockAlign % fmt.nChannels != 0) return fail("a block size that does not fit");
  // Bytes per sample as stored: a block of 6 bytes with 2 channels gives 3, hence Signed24. The
  // kind follows this size, not the header's bits per sample.
  const int container = fmt.nBlockAlign / fmt.nChannels;
  if (tag == kWaveFormatPcm) {
    switch (container) {
      case 1: state->kind = SampleKind::Unsigned8; break;
      case 2: state->kind = SampleKind::Signed16; break;
      case 3: state->kind = SampleKind::Signed24; break;
      case 4: state->kind = SampleKind::Signed32; break;
      default: return fail("PCM samples of this size are not taken");
    }
  } else if (tag == kWaveFormatIeeeFloat && container == 4) {
    state->kind = SampleKind::Float32;
  } else {
    return fail("not a PCM recording", "PCM の録音ではありません");
  }
  state->channels = fmt.nChannels;
  state->bytesPerFrame = fmt.nBlockAlign;
  state->dataOffset = info.dataOffset;
  // A recording cut short is encoded as far as it goes.
  state->framesLeft = info.dataAvailable / fmt.nBlockAlign;
  dataIsAll_ = info.dataIsAll;
  // Run reads straight on from this position and never seeks itself.
  if (::fseeko(state->in, static_cast<off_t>(info.dataOffset), SEEK_SET) != 0)
    return fail("cannot read " + PathToUtf8(job.source));

  const lame::Functions& f = *state->f;
  state->gf = f.lame_init();
  if (!state->gf) return fail("the MP3 library cannot start");
  // A one-channel recording stays MONO whatever job.mode says. A stereo recording with
  // ChannelMode::Mono is still fed as two channels, and LAME mixes them down.
  MPEG_mode mode = MONO;
  if (state->channels == 2) {
    switch (job.mode) {
      case ChannelMode::JointStereo: mode = JOINT_STEREO; break;
      case ChannelMode::Stereo: mode = STEREO; break;
      case ChannelMode::DualChannel: mode = DUAL_CHANNEL; break;
      case ChannelMode::Mono: mode = MONO; break;
    }
  }
  // LAME derives its total frame count from this number, and the progress reports rest on that
  // count. The clamp matters where unsigned long has 32 bits.
  const unsigned long samples =
      static_cast<unsigned long>(std::min<std::uint64_t>(state->framesLeft, std::numeric_limits<unsigned long>::max()));
  if (f.lame_set_in_samplerate(state->gf, static_cast<int>(fmt.nSamplesPerSec)) < 0 ||
      f.lame_set_num_channels(state->gf, state->channels) < 0 || f.lame_set_num_samples(state->gf, samples) < 0 ||
      f.lame_set_mode(state->gf, mode) < 0 || f.lame_set_VBR(state->gf, vbr_off) < 0 ||
      f.lame_set_brate(state->gf, job.bitRate) < 0 ||
      // Only the plain MP3 file gets the Info frame, over the stream's first frame.
      f.lame_set_bWriteVbrTag(state->gf, job.form == OutputForm::Id3Mp3 ? 1 : 0) < 0)
    return fail("the MP3 library refuses the settings");
  // Run writes the tag itself, ahead of the stream, so the library must not put one into the
  // stream.
  f.lame_set_write_id3tag_automatic(state->gf, 0);
  if (f.lame_init_params(state->gf) < 0) return fail("the MP3 library refuses the settings");
  // Asked only after lame_init_params, which settles the output settings the count depends on.
  allFrames_ = std::max(0, f.lame_get_totalframes(state->gf));
  state_ = std::move(state);
  error_.clear();
  return true;
}

LibraryError LibraryEncoder::Run(const ProgressFn& progress, const std::atomic<bool>* stop) {
  // After a failed Prepare its own error text is kept; "nothing prepared" is set only when there
  // is none.
  if (!state_) {
    if (error_.empty()) error_ = "nothing prepared";
    return LibraryError::EncodeFailed;
  }
  // Moved into a local, so every return below closes the recording and the LAME handle.
  std::unique_ptr<State> state = std::move(state_);
  const lame::Functions& f = *state->f;
  Mp3FileWriter out(job_.destination, job_.form);
  auto report = [&](int now) {
    // The total is worked out in advance, so the running count is capped to keep progress from
    // passing it.
    if (progress) progress(std::min(now, allFrames_), allFrames_);
  };
  // Callers build why, out.Error() included, before this body runs, so the writer's text is read
  // before Abandon.
  auto failed = [&](LibraryError e, std::string why) {
    out.Abandon();
    error_ = std::move(why);
    return e;
  };
  auto write = [&](const unsigned char* bytes, std::size_t n) { return out.Write(bytes, n); };

  // Made before the file is opened, because the tag precedes the stream.
  const std::string tag = job_.form == OutputForm::Id3Mp3 ? Id3v2Tag(*library_, job_.info) : std::string();
  if (job_.form == OutputForm::Id3Mp3 && tag.empty())
    return failed(LibraryError::EncodeFailed, "the MP3 library cannot make the ID3v2 tag");
  if (!out.Open(tag))
    return failed(LibraryError::WriteFailed, "cannot write " + PathToUtf8(job_.destination) + ": " + out.Error());

  report(0);
  int nextReport = job_.frequency;
  const int channels = state->channels;
  std::vector<unsigned char> raw(static_cast<std::size_t>(kBlockFrames) * state->bytesPerFrame);
  std::vector<int> wide;
  // LAME's bound for one call: 1.25 × samples + 7200 bytes.
  std::vector<unsigned char> mp3(kBlockFrames * 5 / 4 + 7200);

  while (state->framesLeft > 0) {
    // Looked at before each block only: a stop that arrives during the last block no longer takes
    // effect and the file is completed. A stop returns None like a success, so stopped_ is what
    // tells the two apart.
    if (stop && stop->load(std::memory_order_relaxed)) {
      stopped_ = true;
      out.Abandon();
      return LibraryError::None;
    }
    const int frames = static_cast<int>(std::min<std::uint64_t>(kBlockFrames, state->framesLeft));
    const std::size_t bytes = static_cast<std::size_t>(frames) * state->bytesPerFrame;
    // framesLeft was counted from the bytes Prepare found available, so a short read is a failure
    // and not the end of the recording.
    if (std::fread(raw.data(), 1, bytes, state->in) != bytes)
      return failed(LibraryError::ReadFailed, "cannot read " + PathToUtf8(job_.source));
    state->framesLeft -= frames;

    int produced = -1;
    const int room = static_cast<int>(mp3.size());
    switch (state->kind) {
      case SampleKind::Signed16: {
        auto* pcm = reinterpret_cast<short*>(raw.data());
        // The interleaved call takes left and right alternating in one buffer; the other wants one
        // buffer per channel, so mono passes the same pointer twice.
        produced = channels == 2 ? f.lame_encode_buffer_interleaved(state->gf, pcm, frames, mp3.data(), room)
                                 : f.lame_encode_buffer(state->gf, pcm, pcm, frames, mp3.data(), room);
        break;
      }
      case SampleKind::Float32: {
        const auto* pcm = reinterpret_cast<const float*>(raw.data());
        // The ieee_float functions expect samples between -1 and 1, as float WAVE files hold them;
        // LAME's plain float functions use the 16-bit range instead.
        produced = channels == 2 ? f.lame_encode_buffer_interleaved_ieee_float(state->gf, pcm, frames, mp3.data(), room)
                                 : f.lame_encode_buffer_ieee_float(state->gf, pcm, pcm, frames, mp3.data(), room);
        break;
      }
      default: {
        // 8, 24 and 32 bits: to full-range 32-bit integers.
        const std::size_t n = static_cast<std::size_t>(frames) * channels;
        wide.resize(n);
        // For 24-bit stereo, 6 bytes per frame ÷ 2 channels = 3, so sample 5 starts at byte 15 and
        // is converted as 24 bits.
        const unsigned width = static_cast<unsigned>(state->bytesPerFrame / channels);
        for (std::size_t i = 0; i < n; ++i) wide[i] = SampleToInt32(raw.data() + i * width, width * 8);
        produced = channels == 2 ? f.lame_encode_buffer_interleaved_int(state->gf, wide.data(), frames, mp3.data(), room)
                                 : f.lame_encode_buffer_int(state->gf, wide.data(), wide.data(), frames, mp3.data(), room);
        break;
      }
    }
    // Zero is normal: LAME holds samples back until a frame is full, and the write below then adds
    // nothing.
    if (produced < 0) return failed(LibraryError::EncodeFailed, "the MP3 library refused a block");
    if (!write(mp3.data(), static_cast<std::size_t>(produced)))
      return failed(LibraryError::WriteFailed, "cannot write " + PathToUtf8(job_.destination));
    const int now = f.lame_get_frameNum(state->gf);
    if (now >= nextReport) {
      report(now);
      // The next multiple of the interval above now: with an interval of 100 and now at 203, (2 +
      // 1) × 100 = 300. Multiples passed within one block give a single report.
      nextReport = (now / job_.frequency + 1) * job_.frequency;
    }
  }

  // Pushes out the samples LAME still holds, padded to a full frame. It has to come before the
  // Info frame is fetched, which records the final frame count and padding.
  const int tail = f.lame_encode_flush(state->gf, mp3.data(), static_cast<int>(mp3.size()));
  if (tail < 0) return failed(LibraryError::EncodeFailed, "the MP3 library refused the last block");
  if (!write(mp3.data(), static_cast<std::size_t>(tail)))
    return failed(LibraryError::WriteFailed, "cannot write " + PathToUtf8(job_.destination));
  std::string infoFrame;
  if (job_.form == OutputForm::Id3Mp3) {
    infoFrame.assign(2880, '\0');  // more than the largest MPEG Layer-3 frame
    const std::size_t n =
        f.lame_get_lametag_frame(state->gf, reinterpret_cast<unsigned char*>(infoFrame.data()), infoFrame.size());
    // A result larger than the buffer is the size needed, with no frame delivered.
    if (n == 0 || n > infoFrame.size()) return failed(LibraryError::EncodeFailed, "the MP3 library gave no Info frame");
    infoFrame.resize(n);
  }
  if (!out.Commit(job_.info, infoFrame))
    return failed(LibraryError::WriteFailed, "cannot write " + PathToUtf8(job_.destination) + ": " + out.Error());
  report(allFrames_);
  // Every frame was read (a short read fails above).
  readAll_ = dataIsAll_;
  return LibraryError::None;
}

}  // namespace ts::mp3lib
