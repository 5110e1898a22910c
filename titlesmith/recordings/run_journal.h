#pragma once
// The journal of a run that changes files: before each action (a rename, an
// MP3 file written, a recording deleted) a line for it reaches the run's
// journal file, and after it a line saying it was done or failed, so that
// the run can be undone, also when it was killed half-way. One plain UTF-8
// text file a run in the runs folder, shared by the window and
// titlesmith-cli; the newest 50 are kept. Plain C++, no Qt.
//
// A journal reads like this (fields separated by tabs; a tab, line break,
// backslash or a byte that is not UTF-8 inside a path is written as \t, \n,
// \r, \\ or \xHH):
//
//   Kirivox Renamer run journal 1
//   started	1765839912	2026-12-15 23:05:12	titlesmith-cli
//   action	1	0	rename	/rec/rec001.wav	/rec/歌手A - 夜空.wav	5292044	1765839000125000000
//   done	1
//   action	2	1	mp3	/rec/歌手B - 海へ.mp3	new
//   temporary	1	/rec/rec002.tmp.wav
//   done	2	123456	1765839913250000000
//   action	3	1	delete	/rec/rec002.wav
//   done	3
//   end
//   undoing	1765840000	2026-12-15 23:06:40
//   reverted	2
//   reverted	1
//   kept	/rec/rec002.wav は変換時に削除されたため、元に戻せません (/rec/歌手B - 海へ.mp3 は残しました)
//   undone	1765840000	2026-12-15 23:06:40
//
// A rename line ends with the recording's size and modification time (a
// rename keeps both), so that an undo renames back only that file; journals
// written before carry none and are undone without the check. A "temporary"
// line names a file an item may write under a temporary name of ours (the
// resampled copy of a recording): a kill leaves it, and the undo clears it.
// The undo notes each action it has put back ("reverted") as it goes, so an
// undo that was itself cut off is finished by the next one, and what it
// could not put back ("kept") before it marks the run "undone".
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class JournalActionKind {
  Rename,  // a recording moved to its new name
  Mp3,     // an MP3 file written
  Delete,  // a recording deleted after its encode
};

// What the run core writes its actions through. Implementations take calls
// from several threads (items may run side by side).
class RunJournal {
 public:
  virtual ~RunJournal() = default;
  // Notes an action before it is taken; the note has reached the file when
  // this returns. item is the run's item (its row). Rename: file moves to
  // to. Mp3: file is about to be written. Delete: file is about to be
  // deleted. Returns the action's number for After.
  virtual int Before(int item, JournalActionKind kind, const std::filesystem::path& file,
                     const std::filesystem::path& to = {}) = 0;
  // Notes the action's outcome.
  virtual void After(int action, bool done) = 0;
  // Notes a file of ours that the item may write under a temporary name for
  // destination (AtomicFile) and that a kill would leave, so that an undo
  // clears it.
  virtual void NoteTemporary(int /*item*/, const std::filesystem::path& /*destination*/) {}
};

// A file as an undo checks it against the journal.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // last modification, nanoseconds since 1970 (UTC)
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; nullopt when there is none at that path.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// How many journals the runs folder keeps.
inline constexpr std::size_t kJournalsKept = 50;

// $XDG_STATE_HOME/Kirivox Renamer/runs/, or ~/.local/state/Kirivox
// Renamer/runs/ when XDG_STATE_HOME is not set (or not an absolute path);
// empty when neither it nor HOME is there to say.
std::filesystem::path RunsFolder();
// The runs folder below a state folder ("Kirivox Renamer/runs/" with the
// system's separators): RunsFolder() is it below UserStateFolder().
std::filesystem::path RunsFolderIn(const std::filesystem::path& stateFolder);

// The journal file of one run. The file is made at the first action (a run
// that touches nothing leaves none) and holds the lock of file_lock.h until
// Finish, so an undo never takes a run that is still going.
class RunJournalFile final : public RunJournal {
 public:
  // runner: who runs it ("window", "titlesmith-cli"), shown by the list.
  RunJournalFile(std::filesystem::path folder, std::string runner);
  ~RunJournalFile() override;  // finishes the journal if Finish was not called
  RunJournalFile(const RunJournalFile&) = delete;
  RunJournalFile& operator=(const RunJournalFile&) = delete;

  int Before(int item, JournalActionKind kind, const std::filesystem::path& file,
             const std::filesystem::path& to = {}) override;
  void After(int action, bool done) override;
  void NoteTemporary(int item, const std::filesystem::path& destination) override;
  // The run has ended: its "end" line, and the file removed again when no
  // action of the run was done (nothing to undo).
  void Finish();

  // The journal's file (empty until the first action).
  const std::filesystem::path& Path() const { return path_; }
  // Why the journal could not be written (UTF-8), empty while it is whole.
  // The run goes on without it; what it does then cannot be undone.
  std::string Problem() const;

 private:
  bool Open();  // called with mutex_ held
  bool WriteLine(const std::string& line);
  std::filesystem::path folder_;
  std::string runner_;
  std::time_t started_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  int nextAction_ = 1;
  int actionsDone_ = 0;
  bool finished_ = false;
  std::string problem_;
  std::vector<std::pair<int, std::filesystem::path>> mp3Files_;  // action -> the MP3 file it writes
  mutable std::mutex mutex_;
};

// ---- reading -----------------------------------------------------------------

enum class ActionState {
  Begun,   // noted before, no outcome: the run was killed during or just after it
  Done,
  Failed,
};

struct JournalAction {
  int number = 0;
  int item = 0;
  JournalActionKind kind = JournalActionKind::Rename;
  std::filesystem::path file;
  std::filesystem::path to;        // Rename only
  bool replaced = false;           // Mp3: a file of that name was there before the run wrote it
  ActionState state = ActionState::Begun;
  // Mp3 done: the file as the run left it. Rename: the recording it renamed
  // (none in journals written before renames were stamped).
  std::optional<FileStamp> stamp;
  bool reverted = false;           // an undo has put it back already
};

struct JournalRun {
  std::filesystem::path file;  // the journal itself
  std::time_t started = 0;
  std::string startedText;     // local time as written, UTF-8
  std::string runner;
  std::vector<JournalAction> actions;  // in the order they were noted
  bool ended = false;          // the run came to its end (not killed)
  bool undone = false;
  std::string undoneText;
  // Files of ours the items may have left under temporary names (see
  // RunJournal::NoteTemporary).
  std::vector<std::filesystem::path> temporaries;
  // What the last undo could not put back and kept (UTF-8, one line per
  // item), written before it marked the run undone.
  std::vector<std::string> undoNotes;
  // Whether the run's renames carry the recording's stamp (every journal
  // written since renames were stamped): a rename without one is then not
  // the run's own note.
  bool stampedRenames = false;
  // The first line that cannot be trusted (1-based; 0: none) and why
  // (UTF-8): what comes before it was read, nothing after it. An undo takes
  // nothing of such a run back.
  std::size_t faultLine = 0;
  std::string fault;
  bool Trusted() const { return faultLine == 0; }
  // Items with an action that was done or may have been (the run's changes).
  int ItemCount() const;
};

// The largest journal read: a run of a whole guide's tracks writes a few
// hundred lines; anything far larger is no run's journal.
inline constexpr std::size_t kMaxJournalBytes = 4 << 20;

// Reads a journal; nullopt when the file cannot be read, or holds not one
// whole line (a run stopped by a full disk before its first line): there is
// nothing in it to undo. A last line cut short is ignored (a kill), and so is
// a line an undo closed after it was cut short ("\t#cut"). Every other line
// must be one the program writes, in the order it writes them: a line that
// is not (a journal edited by hand, damaged, or cut short and then written
// on) sets faultLine and ends the reading there.
std::optional<JournalRun> ReadJournal(const std::filesystem::path& file);
// The same over a journal's bytes; file is the name it goes by.
std::optional<JournalRun> ReadJournalBytes(std::string_view bytes, const std::filesystem::path& file);

// Every journal of the folder, newest first.
std::vector<JournalRun> ListRuns(const std::filesystem::path& folder);

// The lines an undo appends to the journal it holds, each flushed before
// the next step; false when it cannot be written. file must be open for
// reading and writing ("r+").
// An undo begins (the notes of an earlier one that was cut off no longer count).
bool WriteUndoBegun(std::FILE* file, std::time_t when);
// The action has been put back.
bool WriteRevertedMark(std::FILE* file, int action);
// What the undo could not put back of one item, and kept.
bool WriteUndoNote(std::FILE* file, const std::string& utf8Line);
// The run is undone.
bool WriteUndoneMark(std::FILE* file, std::time_t when);

}  // namespace ts
