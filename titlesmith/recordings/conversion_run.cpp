#include "recordings/conversion_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "encoding/codec_encode.h"
#include "encoding/mp3_library.h"
#include "platform/local_time.h"
#include "platform/no_replace_rename.h"
#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts {

const std::string& RunSucceededLine() {
  static const std::string line = "変換は全て正常に終了しました";
  return line;
}

unsigned RunExecutor::MachineCores() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned RunExecutor::WorkersFor(int jobs) { return jobs > 0 ? static_cast<unsigned>(jobs) : MachineCores(); }

const std::string& RunFailedText() {
  static const std::string text = "エラーがありました";
  return text;
}

namespace {

std::filesystem::path Join(const std::filesystem::path& folder, const std::filesystem::path& name) {
  return std::filesystem::path(folder.native() + name.native());
}

// Two names of one file compare equal: "a/./b.wav", a link in the folder
// part and the plain path all give the same key.
std::filesystem::path FileKey(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path key = std::filesystem::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : key;
}

// The work of one item; whatever it throws is its own failure.
ItemOutcome WorkItem(const RunItem& item, const RunSettings& settings, RunEncoder& encoder, RunJournal* journal) {
  try {
    return settings.encode ? EncodeItem(item, settings, encoder, journal) : RenameItem(item, journal);
  } catch (const std::exception& e) {
    return {false, settings.encode ? EncodeFailedLine(item, e.what()) : RenameFailedLine(item, e.what()), {e.what()}, e.what()};
  } catch (...) {
    return {false, settings.encode ? EncodeFailedLine(item) : RenameFailedLine(item), {"unknown error"}, {}};
  }
}

void Count(RunResult& result, const ItemOutcome& outcome) {
  if (!outcome.ok) result.ok = false;
  if (!outcome.logLine.empty()) result.log.push_back(outcome.logLine);
}

void OnTheCallingThread(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
                        const RunCallbacks& callbacks, RunResult& result) {
  for (const RunItem& item : items) {
    if (callbacks.shouldStop && callbacks.shouldStop()) {
      result.stopped = true;
      return;
    }
    const ItemOutcome outcome = WorkItem(item, settings, encoder, callbacks.journal);
    Count(result, outcome);
    if (callbacks.itemDone) callbacks.itemDone(item, outcome);
  }
}

void OnWorkers(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
               unsigned workerCount, const RunCallbacks& callbacks, RunResult& result) {
  std::vector<std::optional<ItemOutcome>> done(items.size());
  std::mutex m;
  std::condition_variable cv;
  std::atomic<std::size_t> next{0};
  // Declared last: on every way out the workers are asked to stop and joined
  // before what they use goes away.
  std::vector<std::jthread> workers;
  for (unsigned w = 0; w < workerCount; ++w) {
    try {
      workers.emplace_back([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
          const std::size_t i = next++;
          if (i >= items.size()) return;
          ItemOutcome outcome = WorkItem(items[i], settings, encoder, callbacks.journal);
          {
            std::lock_guard lock(m);
            done[i] = std::move(outcome);
            cv.notify_all();
          }
          if (callbacks.wake) callbacks.wake();
        }
      });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started share the work
    }
  }
  if (workers.empty()) {
    OnTheCallingThread(items, settings, encoder, callbacks, result);
    return;
  }

  // In row order, each as soon as it and those before it are done.
  auto report = [&](std::size_t i) {
    const ItemOutcome outcome = std::move(*done[i]);
    Count(result, outcome);
    if (callbacks.itemDone) callbacks.itemDone(items[i], outcome);
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::unique_lock lock(m);
    while (!done[i]) {
      if (callbacks.shouldStop) {
        lock.unlock();
        if (callbacks.shouldStop()) {
          // No item starts any more; those under way end, and what is done
          // in row order is still reported.
          result.stopped = true;
          for (std::jthread& t : workers) t.request_stop();
          workers.clear();
          for (; i < items.size() && done[i]; ++i) report(i);
          return;
        }
        lock.lock();
        if (done[i]) break;
      }
      if (callbacks.waiting) {
        lock.unlock();
        callbacks.waiting();
        lock.lock();
        continue;
      }
      cv.wait_for(lock, std::chrono::milliseconds(100));
    }
    lock.unlock();
    report(i);
  }
}

}  // namespace

std::optional<int> FirstCheckedRowWithoutRecording(const TrackTable& table, int hour, const RecordingRows& rows) {
  for (int r = 0; r < rows.Count(); ++r) {
    if (!rows.Checked(r)) continue;
    const int t = TrackOfRow(table, hour, r);
    if (t < 0 || table.Entries[t].SourcePath.empty()) return r;
  }
  return std::nullopt;
}

std::filesystem::path RecordingFolder(const std::filesystem::path& source) {
  const std::filesystem::path parent = source.parent_path();
  if (parent.empty()) return parent;
  return parent / "";  // adds the separator unless it already ends with one (a root)
}

std::filesystem::path NativeName(const std::string& sjisName) { return Utf8ToPath(sjis::ToUtf8(sjisName)); }

std::vector<RunItem> RunItems(const TrackTable& table, int hour, const RecordingRows& rows) {
  std::vector<RunItem> items;
  for (int r = 0; r < rows.Count(); ++r) {
    const int t = TrackOfRow(table, hour, r);
    if (t < 0 || table.Entries[t].SourcePath.empty() || !rows.Checked(r)) continue;
    RunItem item;
    item.row = r;
    item.track = t;
    item.source = table.Entries[t].SourcePath;
    item.folder = RecordingFolder(item.source);
    item.rowText = rows.Text(r);
    item.title = table.Entries[t].Title;
    item.performer = table.Entries[t].Performer;
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

// The local date of the run's earliest recording ("2026-12-15"): a night's
// recordings are written from the evening on, past midnight too, and the
// first of them tells the evening. Today when no recording can be read.
std::string NightDate(const std::vector<RunItem>& items) {
  std::optional<std::time_t> earliest;
  for (const RunItem& item : items) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(item.source, ec);
    if (ec) continue;
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
    if (!earliest || t < *earliest) earliest = t;
  }
  const std::optional<std::tm> day = LocalCalendar(earliest.value_or(std::time(nullptr)));
  if (!day) return {};
  auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(day->tm_year + 1900) + "-" + two(day->tm_mon + 1) + "-" + two(day->tm_mday);
}

void TagTheNight(std::vector<RunItem>& items, const std::string& channel) {
  NightTags night;
  night.date = NightDate(items);
  night.album = channel.empty() ? night.date : channel + " " + night.date;
  night.albumArtist = channel.empty() ? std::string("Kirivox") : "Kirivox " + channel;
  night.places = static_cast<int>(items.size());
  for (RunItem& item : items) {
    ++night.place;
    item.night = night;
  }
}

}  // namespace

std::vector<riff::InfoItem> NightTagFrames(const NightTags& night) {
  std::vector<riff::InfoItem> frames;
  if (!night.album.empty()) frames.push_back({"TALB", night.album});
  if (!night.albumArtist.empty()) frames.push_back({"TPE2", night.albumArtist});
  if (night.place > 0) frames.push_back({"TRCK", std::to_string(night.place) + "/" + std::to_string(night.places)});
  // ID3v2.3 keeps the year and the day apart: "YYYY", then "DDMM".
  if (night.date.size() == 10) {
    frames.push_back({"TYER", night.date.substr(0, 4)});
    frames.push_back({"TDAT", night.date.substr(8, 2) + night.date.substr(5, 2)});
  }
  return frames;
}

std::vector<RunItem> PlanRun(const TrackTable& table, int hour, const RecordingRows& rows,
                             const RunSettings& settings, const std::string& channel) {
  std::vector<RunItem> items = RunItems(table, hour, rows);
  TagTheNight(items, channel);
  std::set<std::filesystem::path> recordings;
  for (const RunItem& item : items) recordings.insert(FileKey(item.source));
  std::set<std::filesystem::path> claimed;
  for (RunItem& item : items) {
    item.target = TargetOf(item, table, settings);
    const std::filesystem::path key = FileKey(item.target);
    if (!settings.encode) {
      // A rename never replaces anything, so the second of two rows with one
      // name (a song the guide plays twice) could only fail: it is refused
      // here, with its reason, before anything is touched.
      if (!claimed.insert(key).second) item.refusal = RenameFailedLine(item, "この変換で先に書き出すファイルと同じ名前です");
      continue;
    }
    if (recordings.count(key)) {
      item.refusal = RenameFailedLine(item, "この変換の録音ファイルと同じ名前です");
    } else if (!claimed.insert(key).second) {
      item.refusal = RenameFailedLine(item, "この変換で先に書き出すファイルと同じ名前です");
    }
  }
  return items;
}

std::filesystem::path TargetOf(const RunItem& item, const TrackTable& table, const RunSettings& settings) {
  if (!settings.encode) return Join(item.folder, NativeName(item.rowText));
  if (settings.path == EncodePath::Library) return mp3lib::LibraryDestination(item.folder, item.rowText);
  // The codec path names its output after the track, not after the row.
  return codec::EncodeDestination(item.folder, table.Entries.at(static_cast<std::size_t>(item.track)), settings.rule);
}

codec::EncodeJob CodecJobOf(const RunItem& item, const RunSettings& settings) {
  codec::EncodeJob job;
  job.recording = item.source;
  job.destination = item.target;
  job.format = settings.format;
  job.title = item.title;
  job.performer = item.performer;
  job.resample = settings.resample;
  job.form = settings.form;
  // The RIFF form keeps its three INFO items; the ID3 form tags the night.
  if (settings.form == Mp3Form::Id3Mp3) job.id3Frames = NightTagFrames(item.night);
  return job;
}

mp3lib::LibraryJob LibraryJobOf(const RunItem& item, const RunSettings& settings) {
  mp3lib::LibraryJob job =
      mp3lib::LibraryJobFor(item.source, item.target, item.title, item.performer, settings.format, settings.form);
  if (settings.form == Mp3Form::Id3Mp3) {
    const std::vector<riff::InfoItem> frames = NightTagFrames(item.night);
    job.info.insert(job.info.end(), frames.begin(), frames.end());
  }
  return job;
}

std::string RenameFailedLine(const RunItem& item, const std::string& reason) {
  const std::string line = PathToUtf8(item.source) + " -> " + PathToUtf8(item.target) + " に失敗";
  return reason.empty() ? line : line + " (" + reason + ")";
}

// The failure of an encode names the row (its folder and new name), as the
// window has always said it, then the recording it read (its path as the
// file system has it) and why: the row's name alone names no file that is
// there.
std::string EncodeFailedLine(const RunItem& item, const std::string& why) {
  return PathToUtf8(item.folder) + sjis::ToUtf8(item.rowText) + " のエンコードに失敗 (録音 " +
         PathToUtf8(item.source) + (why.empty() ? ")" : ": " + why + ")");
}

std::string MessageAboutRecording(const RunItem& item, const std::string& message) {
  return message + "\n(録音 " + PathToUtf8(item.source) + ")";
}

std::string PlannedLine(const RunItem& item) { return PathToUtf8(item.source) + " -> " + PathToUtf8(item.target); }

std::string ItemReportLine(const RunItem& item, const ItemOutcome& outcome) {
  if (outcome.ok) return PlannedLine(item);
  if (!outcome.logLine.empty()) return outcome.logLine;
  // The library path logs nothing in the window (its message box says it).
  return EncodeFailedLine(item, outcome.why);
}

namespace {

// The journal's two notes around one action; no journal, no notes.
int NoteBefore(RunJournal* journal, const RunItem& item, JournalActionKind kind, const std::filesystem::path& file,
               const std::filesystem::path& to = {}) {
  return journal ? journal->Before(item.row, kind, file, to) : 0;
}
void NoteAfter(RunJournal* journal, int action, bool done) {
  if (journal) journal->After(action, done);
}

}  // namespace

std::string RenameFailureReason(const RunItem& item, int code, const std::string& systemText) {
  std::error_code ec;
  switch (code) {
    case EEXIST:
    case ENOTEMPTY:
      return "同じ名前のファイルがあります";
    case ENAMETOOLONG:
      return "名前がファイルシステムには長すぎます";
    case ENOENT:
      if (!std::filesystem::exists(std::filesystem::symlink_status(item.source, ec))) return "録音ファイルがありません";
      return "フォルダ " + PathToUtf8(item.target.parent_path()) + " がありません";
    case ENOTDIR:
      return "フォルダでないものがパスの途中にあります";
    case EACCES:
    case EPERM:
      return "名前を変える権限がありません";
    case EROFS:
      return "読み取り専用の場所です";
    case ENOSPC:
      return "ディスクがいっぱいです";
    case EXDEV:
      return "別のドライブへは移せません";
    case EINVAL:
      return "ファイルシステムがこの名前を受け付けません";
    default:
      return systemText.empty() ? "エラー " + std::to_string(code) : systemText;
  }
}

ItemOutcome RenameItem(const RunItem& item, RunJournal* journal) {
  if (!item.refusal.empty()) return {false, item.refusal, {}};  // not renamed: the recording stays
  const int action = NoteBefore(journal, item, JournalActionKind::Rename, item.source, item.target);
  std::string systemText;
  const bool renamed = RenameNoReplace(item.source, item.target, &systemText);
  const int code = errno;  // read before the journal's note can change it
  NoteAfter(journal, action, renamed);
  if (renamed) return {true, {}, {}};
  return {false, RenameFailedLine(item, RenameFailureReason(item, code, systemText)), {}};
}

ItemOutcome EncodeItem(const RunItem& item, const RunSettings& settings, RunEncoder& encoder, RunJournal* journal) {
  ItemOutcome outcome;
  if (!item.refusal.empty()) {
    outcome.logLine = item.refusal;  // not encoded: the recording stays
    return outcome;
  }
  Encoded encoded;
  // item.target is the MP3 file (PlanRun): noted before the encoder writes it.
  const int written = NoteBefore(journal, item, JournalActionKind::Mp3, item.target);
  // The codec path may first resample the recording into a copy of ours.
  if (journal && settings.path == EncodePath::Codec)
    journal->NoteTemporary(item.row, codec::TemporaryWavPath(item.source));
  try {
    if (settings.path == EncodePath::Codec) {
      encoded = encoder.EncodeCodec(item, settings, outcome.messages);
      if (!encoded.ok) outcome.logLine = EncodeFailedLine(item, encoded.why);
    } else {
      encoded = encoder.EncodeLibrary(item, settings, outcome.messages);
    }
  } catch (...) {
    // The item's failure (the caller says why); the journal says so too,
    // or an undo would take the write for one cut off by a kill.
    NoteAfter(journal, written, false);
    throw;
  }
  outcome.ok = encoded.ok;
  if (!encoded.ok) outcome.why = encoded.why;
  NoteAfter(journal, written, outcome.ok);
  // A recording that holds audio its encode did not read is kept.
  if (encoded.ok && encoded.readAll && settings.deleteSource) {
    const int deleted = NoteBefore(journal, item, JournalActionKind::Delete, item.source);
    std::error_code ignored;  // a recording that cannot be deleted stays; the encode still counts
    NoteAfter(journal, deleted, std::filesystem::remove(item.source, ignored));
  }
  return outcome;
}

RunResult RunConversion(const TrackTable& table, int hour, const RecordingRows& rows, const RunSettings& settings,
                        RunEncoder& encoder, const RunExecutor& executor, const RunCallbacks& callbacks) {
  return RunConversion(PlanRun(table, hour, rows, settings), settings, encoder, executor, callbacks);
}

RunResult RunConversion(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
                        const RunExecutor& executor, const RunCallbacks& callbacks) {
  RunResult result;
  const std::size_t workers = std::min<std::size_t>(executor.workers(), items.size());
  if (!settings.encode || !executor.onThreads() || workers < 1)
    OnTheCallingThread(items, settings, encoder, callbacks, result);
  else
    OnWorkers(items, settings, encoder, static_cast<unsigned>(workers), callbacks, result);
  if (result.ok && !result.stopped) result.log.push_back(RunSucceededLine());
  return result;
}

}  // namespace ts
