#include "recordings/undo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/file_open.h"
#include "platform/file_status.h"
#include "platform/no_replace_rename.h"
#include "platform/path_text.h"

namespace ts {

namespace {

namespace fs = std::filesystem;

class RealFileSystem final : public UndoFileSystem {
 public:
  bool Exists(const fs::path& p) override {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
  }
  bool ExistsAsNamed(const fs::path& p) override { return ts::ExistsAsNamed(p); }
  std::optional<FileStamp> Stamp(const fs::path& p) override { return StampOf(p); }
  bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string& error) override {
    return ts::RenameNoReplace(from, to, &error);
  }
  bool Remove(const fs::path& p, std::string& error) override {
    std::error_code ec;
    if (fs::remove(p, ec)) return true;
    error = ec ? ec.message() : "it is not there";
    return false;
  }
  void ClearLeftovers(const fs::path& destination) override {
    AtomicFile(destination, /*asNew=*/true).ClearLeftovers();
  }
};

using FileCloser = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// What became of one item while its actions were undone.
struct ItemUndo {
  std::vector<std::string> done;      // what was put back
  std::vector<std::string> problems;  // why something could not be
  bool recordingLost = false;
  fs::path lostRecording;
};

std::string P(const fs::path& p) { return PathToUtf8(p); }

using PutBack = std::function<void(int action)>;

// Said of an action an earlier undo put back before it was cut off.
const char* const kPutBackEarlier = " (前回の元に戻すで済み)";

void Note(const PutBack& putBack, const JournalAction& a) {
  if (putBack) putBack(a.number);
}

void UndoRename(const JournalAction& a, bool stampedRenames, UndoFileSystem& files, ItemUndo& item,
                const PutBack& putBack) {
  const std::string back = P(a.to) + " -> " + P(a.file);
  if (a.reverted) {
    item.done.push_back(back + kPutBackEarlier);
    return;
  }
  // The journal stamps every rename it notes: one without a stamp among
  // stamped ones is no note of the run's, and the file at its new name may
  // be anybody's.
  if (!a.stamp && stampedRenames) {
    item.problems.push_back(P(a.to) + " は記録に大きさと時刻がないため " + P(a.file) + " に戻しません");
    return;
  }
  if (a.state == ActionState::Begun) {
    // Cut off around the rename: it happened only if the new name is there
    // and the old one is free. (A rename that changed only the case leaves
    // one file that both names find where case is ignored: its own name
    // tells.)
    const bool atNew = files.Exists(a.to);
    const bool atOld = files.ExistsAsNamed(a.file);
    if (atOld) return;  // the recording never moved
    if (!atNew) {
      item.problems.push_back(P(a.to) + " が見つからないため " + P(a.file) + " に戻せません");
      return;
    }
  }
  if (a.stamp) {
    // Only the file the run renamed goes back, not one that took its name
    // since.
    const std::optional<FileStamp> atNew = files.Stamp(a.to);
    if (!atNew && files.Stamp(a.file) == a.stamp) {
      // An undo cut off after it renamed this one back, before it could
      // note so.
      item.done.push_back(back + kPutBackEarlier);
      Note(putBack, a);
      return;
    }
    if (atNew && !(*atNew == *a.stamp)) {
      item.problems.push_back(P(a.to) + " は実行で名前を変えたファイルと違うため " + P(a.file) + " に戻せません");
      return;
    }
  }
  std::string error;
  if (files.RenameNoReplace(a.to, a.file, error)) {
    item.done.push_back(back);
    Note(putBack, a);
  } else if (!files.Exists(a.to)) {
    item.problems.push_back(P(a.to) + " が見つからないため " + P(a.file) + " に戻せません");
  } else if (files.Exists(a.file)) {
    item.problems.push_back(P(a.file) + " は別のファイルが使っているため " + P(a.to) + " を戻せません");
  } else {
    item.problems.push_back(P(a.to) + " を " + P(a.file) + " に戻せません (" + error + ")");
  }
}

void UndoMp3(const JournalAction& a, UndoFileSystem& files, ItemUndo& item, const PutBack& putBack) {
  // A writer killed half-way leaves its file under a temporary name of ours.
  files.ClearLeftovers(a.file);
  if (a.reverted) {
    item.done.push_back(P(a.file) + " を削除しました" + kPutBackEarlier);
    return;
  }
  const std::optional<FileStamp> now = files.Stamp(a.file);
  if (!now && !files.Exists(a.file)) return;  // not written, or gone already
  if (item.recordingLost) {
    // The recording is gone: its MP3 file is all that is left of it.
    return;
  }
  if (a.state == ActionState::Begun || !a.stamp) {
    item.problems.push_back(P(a.file) + " は書き終わりが記録されていないため残しました");
    return;
  }
  if (!now || !(*now == *a.stamp)) {
    item.problems.push_back(P(a.file) + " は実行の後で変更されたため残しました");
    return;
  }
  if (a.replaced) {
    item.problems.push_back(P(a.file) + " は同じ名前の前のファイルを置き換えたため残しました");
    return;
  }
  std::string error;
  if (files.Remove(a.file, error)) {
    item.done.push_back(P(a.file) + " を削除しました");
    Note(putBack, a);
  } else {
    item.problems.push_back(P(a.file) + " を削除できません (" + error + ")");
  }
}

std::string ItemLine(const ItemUndo& item, const std::vector<const JournalAction*>& mp3s, UndoFileSystem& files) {
  std::string line;
  if (item.recordingLost) {
    line = P(item.lostRecording) + " は変換時に削除されたため、元に戻せません";
    for (const JournalAction* a : mp3s)
      if (files.Exists(a->file)) line += " (" + P(a->file) + " は残しました)";
  }
  for (const std::string& problem : item.problems) line += (line.empty() ? "" : "; ") + problem;
  return line;
}

std::string Closing(const UndoReport& r) {
  const int notUndone = static_cast<int>(r.notUndone.size());
  if (notUndone == 0) return "元に戻しました (" + std::to_string(r.items) + " 件)";
  return "元に戻せなかった項目があります (" + std::to_string(r.items) + " 件中 " + std::to_string(notUndone) +
         " 件)";
}

// A journal that cannot be trusted is the newest run's all the same: it is
// taken (and refused), never passed over for an older run.
bool Candidate(const JournalRun& run) { return !run.undone && (run.ItemCount() > 0 || !run.Trusted()); }

// A run whose journal cannot be trusted: nothing is touched, and the
// journal and its line are named.
UndoReport Refused(const JournalRun& run) {
  UndoReport report;
  report.startedText = run.startedText;
  report.items = run.ItemCount();
  report.outcome = UndoReport::Outcome::SomeNotUndone;
  report.notUndone.push_back(P(run.file) + " の " + std::to_string(run.faultLine) +
                             " 行目が読めないため、この変換は元に戻しません (" + run.fault + ")");
  report.closing = "何も元に戻していません";
  return report;
}

}  // namespace

UndoFileSystem& RealUndoFileSystem() {
  static RealFileSystem files;
  return files;
}

UndoReport UndoRun(const JournalRun& run, UndoFileSystem& files, const PutBack& putBack) {
  if (!run.Trusted()) return Refused(run);
  UndoReport report;
  report.startedText = run.startedText;
  for (const fs::path& temporary : run.temporaries) files.ClearLeftovers(temporary);

  // Items in the order the run took them; the recordings it deleted.
  std::vector<int> order;
  std::map<int, ItemUndo> items;
  std::map<int, std::vector<const JournalAction*>> mp3s;
  for (const JournalAction& a : run.actions) {
    if (a.state == ActionState::Failed) continue;
    if (!items.count(a.item)) order.push_back(a.item);
    ItemUndo& item = items[a.item];
    if (a.kind == JournalActionKind::Mp3) mp3s[a.item].push_back(&a);
    if (a.kind == JournalActionKind::Delete &&
        (a.state == ActionState::Done || !files.Exists(a.file))) {
      item.recordingLost = true;
      item.lostRecording = a.file;
    }
  }

  for (auto it = run.actions.rbegin(); it != run.actions.rend(); ++it) {
    const JournalAction& a = *it;
    if (a.state == ActionState::Failed) continue;
    ItemUndo& item = items[a.item];
    switch (a.kind) {
      case JournalActionKind::Rename: UndoRename(a, run.stampedRenames, files, item, putBack); break;
      case JournalActionKind::Mp3: UndoMp3(a, files, item, putBack); break;
      case JournalActionKind::Delete: break;  // nothing brings it back
    }
  }

  report.items = static_cast<int>(order.size());
  for (int n : order) {
    const ItemUndo& item = items[n];
    const std::string line = ItemLine(item, mp3s[n], files);
    if (!line.empty()) {
      report.notUndone.push_back(line);
    } else {
      std::string done;
      for (auto d = item.done.rbegin(); d != item.done.rend(); ++d) done += (done.empty() ? "" : "; ") + *d;
      if (!done.empty()) report.undone.push_back(done);
    }
  }
  report.outcome = report.notUndone.empty() ? UndoReport::Outcome::AllUndone : UndoReport::Outcome::SomeNotUndone;
  report.closing = Closing(report);
  return report;
}

bool RunIsGoing(const JournalRun& run) {
  FileCloser file(OpenFile(run.file, "rb"), &std::fclose);
  return file && !TryLockFile(file.get());
}

namespace {

// The run of one journal undone and marked, taken under its lock; nullopt
// when the journal is gone, or (read again under the lock) no longer a run
// to undo.
std::optional<UndoReport> UndoUnderLock(const JournalRun& listed, UndoFileSystem& files) {
  // Never "a+": a journal removed since the list was read is not made
  // again as an empty file.
  FileCloser file(OpenFile(listed.file, "r+b"), &std::fclose);
  if (!file && errno == ENOENT) return std::nullopt;
  UndoReport report;
  report.startedText = listed.startedText;
  if (!file || !TryLockFile(file.get())) {
    report.outcome = UndoReport::Outcome::RunGoing;
    return report;
  }
  // Read again under the lock: the run may have ended, or another undo
  // may have taken it, since the list was read.
  const std::optional<JournalRun> run = ReadJournal(listed.file);
  if (!run || !Candidate(*run)) return std::nullopt;
  // Nothing is written to a journal that cannot be trusted.
  if (!run->Trusted()) return Refused(*run);
  // Each step reaches the journal before the next: an undo cut off at any
  // point is finished by the next one, and what it kept is on record
  // before the run is marked.
  WriteUndoBegun(file.get(), std::time(nullptr));
  report = UndoRun(*run, files, [&file](int action) { WriteRevertedMark(file.get(), action); });
  for (const std::string& line : report.notUndone) WriteUndoNote(file.get(), line);
  if (!WriteUndoneMark(file.get(), std::time(nullptr))) {
    report.notUndone.push_back(P(run->file) + " に元に戻したことを書けません (" + std::strerror(errno) + ")");
    report.outcome = UndoReport::Outcome::SomeNotUndone;
    report.closing = Closing(report);
  }
  return report;
}

}  // namespace

UndoReport UndoNewestRun(const fs::path& folder, UndoFileSystem& files) {
  for (const JournalRun& listed : ListRuns(folder)) {
    if (!Candidate(listed)) continue;
    if (std::optional<UndoReport> report = UndoUnderLock(listed, files)) return std::move(*report);
  }
  return UndoReport{};
}

UndoReport UndoTheRun(const JournalRun& run, UndoFileSystem& files) {
  if (std::optional<UndoReport> report = UndoUnderLock(run, files)) return std::move(*report);
  // Gone, or undone meanwhile: nothing of it is left to undo.
  UndoReport nothing;
  nothing.startedText = run.startedText;
  return nothing;
}

bool HasRunToUndo(const fs::path& folder) {
  for (const JournalRun& run : ListRuns(folder))
    if (Candidate(run)) return !RunIsGoing(run);
  return false;
}

std::optional<JournalRun> NewestRunToUndo(const fs::path& folder) {
  for (JournalRun& run : ListRuns(folder))
    if (Candidate(run)) return std::move(run);
  return std::nullopt;
}

std::string UndoQuestionText(const JournalRun& run) {
  int renames = 0, mp3s = 0, deletes = 0;
  for (const JournalAction& a : run.actions) {
    if (a.state == ActionState::Failed) continue;
    switch (a.kind) {
      case JournalActionKind::Rename: ++renames; break;
      case JournalActionKind::Mp3: ++mp3s; break;
      case JournalActionKind::Delete: deletes += a.state == ActionState::Done ? 1 : 0; break;
    }
  }
  std::string text = run.startedText + " の変換（ファイル " + std::to_string(run.ItemCount()) + " 件）を元に戻しますか？\n";
  if (mp3s > 0) text += "\n書き出したMP3ファイル " + std::to_string(mp3s) + " 件を削除します。";
  if (renames > 0) text += "\n名前を変えた録音 " + std::to_string(renames) + " 件を元の名前に戻します。";
  if (deletes > 0) text += "\n削除された録音 " + std::to_string(deletes) + " 件は戻せません（そのMP3ファイルは残します）。";
  if (!run.Trusted())
    text += "\n記録 " + P(run.file) + " の " + std::to_string(run.faultLine) + " 行目が読めないため、何も元に戻しません。";
  return text;
}

std::string UndoStatusText(const UndoReport& report) {
  switch (report.outcome) {
    case UndoReport::Outcome::AllUndone: return "元に戻しました";
    case UndoReport::Outcome::SomeNotUndone: return "元に戻せなかった項目があります";
    case UndoReport::Outcome::NothingToUndo: return "元に戻せる変換はありません";
    case UndoReport::Outcome::RunGoing: return "実行中のため元に戻せません";
  }
  return {};
}

// ---- the rows after an undo ----------------------------------------------------

RowPlacement PlacementOfRows(const TrackTable& table, int hour, const RecordingRows& rows) {
  RowPlacement placement;
  placement.hour = hour;
  for (int r = 0; r < rows.Count(); ++r) {
    const int t = TrackOfRow(table, hour, r);
    placement.sources.push_back(t >= 0 ? table.Entries[static_cast<std::size_t>(t)].SourcePath : fs::path());
    placement.checked.push_back(rows.Checked(r));
  }
  return placement;
}

bool PlacementHolds(const RowPlacement& placement, const TrackTable& table) {
  if (static_cast<int>(placement.sources.size()) != UsableTrackCount(table)) return false;
  for (std::size_t r = 0; r < placement.sources.size(); ++r) {
    const int t = TrackOfRow(table, placement.hour, static_cast<int>(r));
    if (t < 0 || table.Entries[static_cast<std::size_t>(t)].SourcePath != placement.sources[r]) return false;
  }
  return true;
}

void MoveRecordingsWithRows(RowPlacement& placement, TrackTable& table, int newHour) {
  // One row per track: every track gets the recording of the row that
  // shows it from the new hour on.
  for (std::size_t r = 0; r < placement.sources.size(); ++r) {
    const int t = TrackOfRow(table, newHour, static_cast<int>(r));
    if (t >= 0) table.Entries[static_cast<std::size_t>(t)].SourcePath = placement.sources[r];
  }
  placement.hour = newHour;
}

void RestoreCheckMarks(const RowPlacement& placement, RecordingRows& rows) {
  for (int r = 0; r < rows.Count() && r < static_cast<int>(placement.checked.size()); ++r)
    rows.SetChecked(r, placement.checked[static_cast<std::size_t>(r)]);
}

}  // namespace ts
