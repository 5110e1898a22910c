#pragma once
// Undoing a run from its journal: renamed recordings go back to their old
// names (never over a file: the no-replace rename), MP3 files the run wrote
// are removed while they are still what the run wrote, and recordings the
// run deleted are named as lost. An item that cannot be undone is named with
// its reason; the others are undone all the same. The run is then marked
// undone so that it is not undone twice. Plain C++, no Qt: the window's
// "元に戻す" and titlesmith-cli undo both call this.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guide_reader/track_table.h"
#include "recordings/recording_list.h"
#include "recordings/run_journal.h"

namespace ts {

// The file system as an undo uses it; the tests script it.
class UndoFileSystem {
 public:
  virtual ~UndoFileSystem() = default;
  virtual bool Exists(const std::filesystem::path& p) = 0;
  // Whether p is there under exactly its name. Where the file system ignores
  // case, Exists("a.wav") holds for a file named "A.wav" as well; this does
  // not.
  virtual bool ExistsAsNamed(const std::filesystem::path& p) { return Exists(p); }
  virtual std::optional<FileStamp> Stamp(const std::filesystem::path& p) = 0;
  // Moves from to to, refusing an existing to; error holds the reason.
  virtual bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string& error) = 0;
  virtual bool Remove(const std::filesystem::path& p, std::string& error) = 0;
  // Clears what a killed writer of ours left for destination under its
  // temporary names (AtomicFile), and nothing else.
  virtual void ClearLeftovers(const std::filesystem::path& /*destination*/) {}
};

// The real file system.
UndoFileSystem& RealUndoFileSystem();

struct UndoReport {
  enum class Outcome {
    AllUndone,      // every item of the run was undone
    SomeNotUndone,  // some items could not be (notUndone says which and why)
    NothingToUndo,  // no run that is not undone yet
    RunGoing,       // the newest run is still going (or being undone elsewhere)
  };
  Outcome outcome = Outcome::NothingToUndo;
  std::string startedText;              // when the run began, local time
  int items = 0;                        // items the run changed
  std::vector<std::string> undone;      // UTF-8, one line per item put back ("new -> old", "... を削除しました")
  std::vector<std::string> notUndone;   // UTF-8, one line per item not undone, with its reason
  std::string closing;                  // UTF-8, the closing line
};

// Undoes the file actions of one run (in the reverse of their order, so a
// name the run freed and gave again comes back right), and clears what its
// killed writers left under temporary names. An action an earlier undo put
// back is not done again (it counts as undone); a renamed recording goes
// back only while the file under its new name is the one the run renamed
// (its size and time, where the journal has them). putBack, when given, is
// told each action as soon as it has been put back. Does not mark the run.
// A run whose journal cannot be trusted (JournalRun::Trusted) is refused
// whole: nothing is touched, and the one line not undone names the journal
// and its line.
UndoReport UndoRun(const JournalRun& run, UndoFileSystem& fs,
                   const std::function<void(int action)>& putBack = {});

// The newest run of folder that is not undone yet, undone and marked: the
// journal notes each action as it is put back, then what could not be (shown
// by ListRuns' undoNotes, also when the report itself never reached the
// user), then the mark.
UndoReport UndoNewestRun(const std::filesystem::path& folder, UndoFileSystem& fs = RealUndoFileSystem());

// The run the user agreed to undo (a run NewestRunToUndo gave; its journal's
// file is its identity), undone and marked as UndoNewestRun does it, and no
// other: a run that came after the question is left alone. RunGoing while
// the run is still held; NothingToUndo when its journal is gone or the run
// was undone meanwhile.
UndoReport UndoTheRun(const JournalRun& run, UndoFileSystem& fs = RealUndoFileSystem());

// Whether UndoNewestRun would find a run to undo now (one that is not going).
bool HasRunToUndo(const std::filesystem::path& folder);

// Whether a run's journal is held by a run that is still going.
bool RunIsGoing(const JournalRun& run);

// The status bar's text for a report.
std::string UndoStatusText(const UndoReport& report);

// The run UndoNewestRun would take now (it may still be going); nullopt
// when there is none. The window names it before it undoes anything.
std::optional<JournalRun> NewestRunToUndo(const std::filesystem::path& folder);

// The question asked before a run is undone (UTF-8): the run by its start and
// the number of files it changed, then what the undo will do (MP3 files
// removed, recordings renamed back) and what it cannot (recordings deleted).
std::string UndoQuestionText(const JournalRun& run);

// ---- the rows after an undo ----------------------------------------------------

// After an undo the recordings stay on their rows rather than on their
// tracks: the user picks the hour the recording really began, and the same
// rows, with the same recordings and check marks, take that hour's names.
struct RowPlacement {
  int hour = 0;
  std::vector<std::filesystem::path> sources;  // per row: the SourcePath of the track it shows
  std::vector<bool> checked;
};

RowPlacement PlacementOfRows(const TrackTable& table, int hour, const RecordingRows& rows);

// Whether the table still holds the placement: nothing was dropped, loaded
// or edited since it was taken.
bool PlacementHolds(const RowPlacement& placement, const TrackTable& table);

// Gives the tracks that the same rows show from newHour on the rows'
// recordings (the other tracks none); placement.hour becomes newHour.
void MoveRecordingsWithRows(RowPlacement& placement, TrackTable& table, int newHour);

// The rows' check marks as they were when the placement was taken.
void RestoreCheckMarks(const RowPlacement& placement, RecordingRows& rows);

}  // namespace ts
