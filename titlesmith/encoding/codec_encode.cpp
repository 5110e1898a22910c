#include "encoding/codec_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "encoding/mp3_library.h"
#include "encoding/riff.h"
#include "platform/codec_manager.h"
#include "platform/file_open.h"
#include "platform/lame_library.h"
#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts::codec {

std::string CodecResultMessage(unsigned code) {
  switch (code) {
    case kResultOk:
      return {};
    case kResultInvalidHandle:
      return "MMSYSERR_INVALHANDLE";
    case kResultNoDriver:
      return "MP3エンコーダ (LAME) がインストールされていません。Debian パッケージ libmp3lame0 をインストールしてください。";
    case kResultNoMemory:
      return "MMSYSERR_NOMEM";
    case kResultInvalidFlag:
      return "MMSYSERR_INVALFLAG";
    case kResultInvalidParam:
      return "MMSYSERR_INVALPARAM";
    case kResultNotPossible:
      return "サンプリングレートが入力と出力で異なるため変換できません";
    default:
      return "コーデックがエラー " + std::to_string(code) + " を返しました";
  }
}

bool CheckCodecResult(unsigned code, const MessageFn& message) {
  if (code == kResultOk) return true;
  if (message) message(CodecResultMessage(code));
  return false;
}

int EncodePercent(std::uint64_t remaining, std::uint64_t total) {
  if (total == 0 || remaining > total) return remaining > total ? 0 : 100;
  return static_cast<int>(100 - remaining * 100 / total);
}

bool WalkBlocks(std::uint64_t total, std::uint32_t blockBytes,
                const std::function<bool(int percent, std::uint32_t count)>& block) {
  if (blockBytes == 0) return total == 0;
  std::uint64_t remaining = total;
  while (remaining > 0) {
    const int percent = EncodePercent(remaining, total);
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(blockBytes, remaining));
    remaining -= count;
    if (!block(percent, count)) return false;
  }
  return true;
}

std::filesystem::path TemporaryWavPath(const std::filesystem::path& recording) {
  const std::string s = PathToUtf8(recording);
  const std::string ext = NativeExtensionOf(recording);
  return Utf8ToPath(s.substr(0, s.size() - ext.size()) + ".tmp.wav");
}

std::filesystem::path EncodeDestination(const std::filesystem::path& folder, const TrackEntry& track,
                                        const NameRule& rule) {
  const std::string name = ReplaceExtension(ComposeTargetName(track, rule), ".mp3");
  return folder / Utf8ToPath(sjis::ToUtf8(name));
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A failure; reason (the user's words) when the status alone does not say it.
EncodeResult Fail(EncodeStatus status, unsigned code, std::filesystem::path file, std::string detail,
                  std::string reason = {}) {
  EncodeResult r;
  r.status = status;
  r.code = code;
  r.file = std::move(file);
  r.detail = std::move(detail);
  if (reason.empty()) {
    switch (status) {
      case EncodeStatus::Ok:
      case EncodeStatus::Stopped: break;
      case EncodeStatus::BadSource: reason = "録音ファイルを読めません"; break;
      case EncodeStatus::CannotWrite:
        reason = "書き込めません" + (r.detail.empty() ? std::string() : " (" + r.detail + ")");
        break;
      case EncodeStatus::CodecRefused:
        reason = code != kResultOk ? CodecResultMessage(code) : "コーデックが変換を断りました (" + r.detail + ")";
        break;
    }
  }
  r.reason = std::move(reason);
  return r;
}

// Why a file cannot be opened for reading, in the user's words.
std::string CannotOpenText(int code) {
  switch (code) {
    case ENOENT: return "録音ファイルがありません";
    case EACCES:
    case EPERM: return "録音ファイルを読む権限がありません";
    case EISDIR: return "フォルダです。録音ファイルではありません";
    default: return std::string("録音ファイルを開けません (") + std::strerror(code) + ")";
  }
}

// Opens a recording and reads its structure up to "data"; the file is left
// at the first byte of "data". The reader's own reason goes with a failure.
EncodeResult OpenRecording(const std::filesystem::path& path, File& file, riff::WaveInfo& info) {
  file.reset(OpenFile(path, "rb"));
  if (!file) {
    const int code = errno;
    return Fail(EncodeStatus::BadSource, 0, path, std::string("cannot be opened: ") + std::strerror(code),
                CannotOpenText(code));
  }
  const riff::WaveStatus status = riff::ReadWaveInfo(file.get(), info);
  if (status != riff::WaveStatus::Ok)
    return Fail(EncodeStatus::BadSource, 0, path, info.problem, riff::WaveStatusText(status, info));
  if (::fseeko(file.get(), static_cast<off_t>(info.dataOffset), SEEK_SET) != 0)
    return Fail(EncodeStatus::BadSource, 0, path, std::string("cannot be read: ") + std::strerror(errno));
  return {};
}

// No MP3 encoder on this machine: said once, before anything is read or
// written.
EncodeResult NoEncoder(const std::filesystem::path& recording, const EncodeCallbacks& callbacks) {
  CheckCodecResult(kResultNoDriver, callbacks.message);
  return Fail(EncodeStatus::CodecRefused, kResultNoDriver, recording, lame::NotInstalledText());
}

// The block loop: the recording's "data" bytes through one codec stream into
// out (the open chunk of a RiffWriter, or an Mp3FileWriter). progress and
// blockDone are called for the encode only (the resampling passes withEvents
// false). infoFrame, when given, asks the stream for room for the Info frame
// and receives that frame once the stream has ended.
template <typename Out>
EncodeResult ConvertData(std::FILE* in, const std::filesystem::path& sourcePath, const riff::WaveInfo& info,
                         std::string_view dstFormat, Out& out, const EncodeCallbacks& callbacks, bool withEvents,
                         std::vector<std::uint8_t>* infoFrame = nullptr) {
  auto refused = [&sourcePath](unsigned code, std::string why = {}) {
    if (why.empty()) why = "the converter returned " + std::to_string(code);
    return Fail(EncodeStatus::CodecRefused, code, sourcePath, std::move(why));
  };
  acm::Stream stream = nullptr;
  unsigned code = acm::StreamOpen(&stream, info.header, dstFormat,
                                  acm::kOpenNonRealtime | (infoFrame ? acm::kOpenInfoFrame : 0));
  if (code != kResultOk) {
    // The converter's own reason for the log; the shown text is the table's.
    std::string why;
    acm::Admit(info.header, dstFormat, &why);
    CheckCodecResult(code, callbacks.message);
    return refused(code, why);
  }

  // From here on the stream is closed on every way out.
  struct StreamGuard {
    acm::Stream s;
    acm::StreamHeader* h = nullptr;
    ~StreamGuard() {
      if (!s) return;
      if (h && h->prepared) acm::StreamUnprepareHeader(s, h, 0);
      acm::StreamClose(s, 0);
    }
  } guard{stream};

  const std::uint32_t sourceSize = std::uint32_t{info.format.nBlockAlign} * 1024;
  std::uint32_t destinationSize = 0;
  code = acm::StreamSize(stream, sourceSize, &destinationSize, acm::kSizeSource);
  if (!CheckCodecResult(code, callbacks.message)) return refused(code);

  // Both buffers and the header are set up once and serve every block.
  std::vector<std::uint8_t> source(sourceSize);
  std::vector<std::uint8_t> destination(destinationSize);
  acm::StreamHeader header;
  header.pbSrc = source.data();
  header.cbSrcLength = sourceSize;
  header.pbDst = destination.data();
  header.cbDstLength = destinationSize;
  code = acm::StreamPrepareHeader(stream, &header, 0);
  if (!CheckCodecResult(code, callbacks.message)) return refused(code);
  guard.h = &header;

  EncodeResult result;
  const std::uint64_t total = info.dataAvailable;
  std::uint64_t left = total;
  std::uint64_t read = 0;
  WalkBlocks(total, sourceSize, [&](int percent, std::uint32_t count) {
    if (withEvents && callbacks.progress) callbacks.progress(percent);
    left -= count;
    const std::size_t got = std::fread(source.data(), 1, count, in);
    read += got;
    // A file that shrinks under us ends the recording where it ends.
    const bool last = left == 0 || got < count;
    header.cbSrcLength = static_cast<std::uint32_t>(got);
    const std::uint32_t flags = last ? acm::kConvertEnd : 0;
    code = acm::StreamConvert(stream, &header, flags);
    if (!CheckCodecResult(code, callbacks.message)) {
      result = refused(code);
      return false;
    }
    for (;;) {
      if (!out.Write(destination.data(), header.cbDstLengthUsed)) {
        result = Fail(EncodeStatus::CannotWrite, 0, {}, out.Error());  // the caller names the file
        return false;
      }
      if (!header.moreOutput) break;
      header.cbSrcLength = 0;
      code = acm::StreamConvert(stream, &header, flags);
      if (!CheckCodecResult(code, callbacks.message)) {
        result = refused(code);
        return false;
      }
    }
    if (withEvents && callbacks.blockDone) callbacks.blockDone();
    if (withEvents && callbacks.stop && callbacks.stop()) {
      result = Fail(EncodeStatus::Stopped, 0, {}, {});
      return false;
    }
    return !last;
  });
  if (!result.ok()) return result;
  if (infoFrame) {
    code = acm::StreamInfoFrame(stream, infoFrame);
    if (!CheckCodecResult(code, callbacks.message)) return refused(code);
  }

  guard.h = nullptr;
  code = acm::StreamUnprepareHeader(stream, &header, 0);
  if (!CheckCodecResult(code, callbacks.message)) {
    guard.h = &header;
    return refused(code);
  }
  guard.s = nullptr;
  code = acm::StreamClose(stream, 0);
  if (!CheckCodecResult(code, callbacks.message)) return refused(code);
  // A file that shrank under us, or one that holds more than its "data"
  // size says, was not read whole.
  result.readAll = read == total && info.dataIsAll;
  return result;
}

// An opened recording (or the resampling temporary, source) into the MP3
// file of the job's form.
EncodeResult EncodeOpened(std::FILE* in, const std::filesystem::path& source, const riff::WaveInfo& info,
                          const EncodeJob& job, const EncodeCallbacks& callbacks) {
  const std::vector<riff::InfoItem> tags = riff::TrackInfo(job.title, job.performer);
  const bool id3 = job.form == Mp3Form::Id3Mp3;
  std::string id3Tag;
  if (id3) {
    std::vector<riff::InfoItem> texts = tags;  // UTF-8 from here on
    texts.insert(texts.end(), job.id3Frames.begin(), job.id3Frames.end());
    for (riff::InfoItem& item : texts) {
      if (item.id == "INAM" && !job.titleUtf8.empty())
        item.text = job.titleUtf8;
      else if (item.id == "IART" && !job.performerUtf8.empty())
        item.text = job.performerUtf8;
      else
        item.text = sjis::ToUtf8(item.text);
    }
    id3Tag = mp3lib::Id3v2TagOfUtf8(*mp3lib::SharedLameLibrary(), texts);
    if (id3Tag.empty())
      return Fail(EncodeStatus::CannotWrite, 0, job.destination, "the MP3 library cannot make the ID3v2 tag");
  }
  Mp3FileWriter writer(job.destination, job.form);
  if (!writer.Open(id3Tag)) return Fail(EncodeStatus::CannotWrite, 0, job.destination, writer.Error());
  const std::string_view format(reinterpret_cast<const char*>(&job.format), sizeof job.format);
  std::vector<std::uint8_t> infoFrame;
  EncodeResult result =
      ConvertData(in, source, info, format, writer, callbacks, true, id3 ? &infoFrame : nullptr);
  if (result.status == EncodeStatus::CannotWrite && result.file.empty()) result.file = job.destination;
  if (!result.ok()) {
    writer.Abandon();
    return result;
  }
  if (id3 && infoFrame.empty()) {
    writer.Abandon();
    return Fail(EncodeStatus::CodecRefused, 0, source, "the encoder gave no Info frame");
  }
  const std::string_view frame(reinterpret_cast<const char*>(infoFrame.data()), infoFrame.size());
  if (!writer.Commit(tags, frame)) {
    writer.Abandon();
    return Fail(EncodeStatus::CannotWrite, 0, job.destination, writer.Error());
  }
  return result;
}

// True when path names the recording itself (the MP3 would replace it).
bool IsTheRecording(const std::filesystem::path& path, const std::filesystem::path& recording) {
  std::error_code ec;
  return std::filesystem::equivalent(path, recording, ec) && !ec;
}

EncodeResult DestinationIsTheRecording(const std::filesystem::path& destination) {
  return Fail(EncodeStatus::CannotWrite, 0, destination, "the destination is the recording itself",
              "出力先が録音ファイルそのものです");
}

// The recording resampled into writer, which is left open for its commit.
EncodeResult ResampleInto(const std::filesystem::path& recording, riff::RiffWriter& writer, std::uint32_t rate,
                          const EncodeCallbacks& callbacks) {
  File in;
  riff::WaveInfo info;
  EncodeResult opened = OpenRecording(recording, in, info);
  if (!opened.ok()) return opened;

  // The recording's own header with the new rate, 18 bytes whatever the
  // recording's "fmt " chunk held.
  WaveFormatEx resampled = info.format;
  resampled.nSamplesPerSec = rate;
  resampled.nAvgBytesPerSec = rate * resampled.nBlockAlign;
  const std::string_view fmt(reinterpret_cast<const char*>(&resampled), sizeof resampled);

  if (!writer.Open("WAVE") || !writer.WriteChunk("fmt ", fmt) || !writer.BeginChunk("data"))
    return Fail(EncodeStatus::CannotWrite, 0, writer.Destination(), writer.Error());
  EncodeResult result = ConvertData(in.get(), recording, info, fmt, writer, callbacks, false);
  if (result.status == EncodeStatus::CannotWrite && result.file.empty()) result.file = writer.Destination();
  return result;
}

}  // namespace

EncodeResult EncodeRecording(const EncodeJob& job, const EncodeCallbacks& callbacks) {
  if (IsTheRecording(job.destination, job.recording)) return DestinationIsTheRecording(job.destination);
  if (!acm::Mp3EncoderInstalled()) return NoEncoder(job.recording, callbacks);
  // The recording itself, always: a ".tmp.wav" beside it may be a leftover
  // of an earlier run and is no copy of this recording we can trust.
  File in;
  riff::WaveInfo info;
  EncodeResult opened = OpenRecording(job.recording, in, info);
  if (!opened.ok()) return opened;
  if (info.format.wFormatTag == kWaveFormatPcm && info.format.nSamplesPerSec != job.format.wfx.nSamplesPerSec) {
    in.reset();
    if (job.resample) return ResampleAndEncode(job, job.format.wfx.nSamplesPerSec, callbacks);
    CheckCodecResult(kResultNotPossible, callbacks.message);
    return Fail(EncodeStatus::CodecRefused, kResultNotPossible, job.recording,
                CodecResultMessage(kResultNotPossible) + " (the recording is at " +
                    std::to_string(info.format.nSamplesPerSec) + " Hz, the output at " +
                    std::to_string(job.format.wfx.nSamplesPerSec) + " Hz, and resampling is off)",
                CodecResultMessage(kResultNotPossible) + " (録音 " + std::to_string(info.format.nSamplesPerSec) +
                    " Hz、出力 " + std::to_string(job.format.wfx.nSamplesPerSec) + " Hz)");
  }
  return EncodeOpened(in.get(), job.recording, info, job, callbacks);
}

EncodeResult ResampleRecording(const std::filesystem::path& recording, const std::filesystem::path& destination,
                               std::uint32_t rate, const EncodeCallbacks& callbacks) {
  if (IsTheRecording(destination, recording)) return DestinationIsTheRecording(destination);
  riff::RiffWriter writer(destination);
  EncodeResult result = ResampleInto(recording, writer, rate, callbacks);
  if (!result.ok()) return result;  // the writer removes what it wrote
  // Read back at once and deleted soon after: no need to wait for the disk.
  if (!writer.Commit(false)) return Fail(EncodeStatus::CannotWrite, 0, destination, writer.Error());
  return result;
}

EncodeResult ResampleAndEncode(const EncodeJob& job, std::uint32_t rate, const EncodeCallbacks& callbacks) {
  if (IsTheRecording(job.destination, job.recording)) return DestinationIsTheRecording(job.destination);
  if (!acm::Mp3EncoderInstalled()) return NoEncoder(job.recording, callbacks);
  // A new file of ours that is never named (where the file system cannot
  // write unnamed files, only under a temporary name of ours that the next
  // write of the same copy, or an undo of the run, clears): a run killed
  // while it resamples or encodes leaves no copy beside the recording, and
  // no file of the user's is ever taken for it. It goes with the writer.
  riff::RiffWriter temporary(TemporaryWavPath(job.recording), /*asNew=*/true);
  EncodeResult resampled = ResampleInto(job.recording, temporary, rate, callbacks);
  if (!resampled.ok()) return resampled;
  File tmp(temporary.ReadBack());
  if (!tmp) return Fail(EncodeStatus::CannotWrite, 0, temporary.Destination(), temporary.Error());
  riff::WaveInfo tmpInfo;
  if (riff::ReadWaveInfo(tmp.get(), tmpInfo) != riff::WaveStatus::Ok ||
      ::fseeko(tmp.get(), static_cast<off_t>(tmpInfo.dataOffset), SEEK_SET) != 0)
    return Fail(EncodeStatus::CannotWrite, 0, temporary.Destination(),
                tmpInfo.problem.empty() ? std::string("cannot be read back") : tmpInfo.problem);
  // The copy holds the recording's audio: failures name the recording.
  EncodeResult encoded = EncodeOpened(tmp.get(), job.recording, tmpInfo, job, callbacks);
  encoded.readAll = encoded.readAll && resampled.readAll;
  return encoded;
}

}  // namespace ts::codec
