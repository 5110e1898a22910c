// The run journal on real files: what a run notes reads back as it was
// noted, whatever bytes its paths hold; a run that changed nothing leaves no
// journal; the folder keeps the newest 50; where the folder is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "recordings/run_journal.h"
#include "recordings/undo.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using TempDir = ts::test::TempFolder;
using ts::test::ReadBytes;

std::vector<fs::path> Journals(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RunJournal, ReadsBackEveryActionWithItsOutcomeAndTheMp3sStamp) {
  TempDir dir;
  const fs::path runs = dir.path / "runs";
  const fs::path mp3 = dir.path / "歌手B - 海へ.mp3";
  const fs::path replaced = dir.path / "old.mp3";
  std::ofstream(replaced) << "there before";
  fs::path journal;
  {
    ts::RunJournalFile j(runs, "titlesmith-cli");
    const int rename = j.Before(0, ts::JournalActionKind::Rename, dir.path / "rec001.wav", dir.path / "歌手A - 夜空.wav");
    j.After(rename, true);
    const int write = j.Before(1, ts::JournalActionKind::Mp3, mp3);
    std::ofstream(mp3) << "an mp3 of 18 bytes";
    j.After(write, true);
    const int del = j.Before(1, ts::JournalActionKind::Delete, dir.path / "rec002.wav");
    j.After(del, true);
    const int refused = j.Before(2, ts::JournalActionKind::Rename, dir.path / "rec003.wav", dir.path / "x.wav");
    j.After(refused, false);
    const int over = j.Before(3, ts::JournalActionKind::Mp3, replaced);
    j.After(over, false);
    journal = j.Path();
    j.Finish();
  }
  ASSERT_EQ(Journals(runs), std::vector<fs::path>{journal});
  // Plain UTF-8 text with the paths as they are.
  EXPECT_NE(ReadBytes(journal).find("\trename\t" + (dir.path / "rec001.wav").string() + "\t" +
                              (dir.path / "歌手A - 夜空.wav").string() + "\n"),
            std::string::npos)
      << ReadBytes(journal);

  const std::optional<ts::JournalRun> run = ts::ReadJournal(journal);
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->ended);
  EXPECT_FALSE(run->undone);
  EXPECT_EQ(run->runner, "titlesmith-cli");
  EXPECT_FALSE(run->startedText.empty());
  ASSERT_EQ(run->actions.size(), 5u);
  const auto& a = run->actions;
  EXPECT_EQ(a[0].kind, ts::JournalActionKind::Rename);
  EXPECT_EQ(a[0].file, dir.path / "rec001.wav");
  EXPECT_EQ(a[0].to, dir.path / "歌手A - 夜空.wav");
  EXPECT_EQ(a[0].state, ts::ActionState::Done);
  EXPECT_EQ(a[1].kind, ts::JournalActionKind::Mp3);
  EXPECT_EQ(a[1].item, 1);
  EXPECT_FALSE(a[1].replaced);
  EXPECT_EQ(a[1].stamp, ts::StampOf(mp3));
  ASSERT_TRUE(a[1].stamp);
  EXPECT_EQ(a[1].stamp->size, 18u);
  EXPECT_EQ(a[2].kind, ts::JournalActionKind::Delete);
  EXPECT_EQ(a[2].state, ts::ActionState::Done);
  EXPECT_EQ(a[3].state, ts::ActionState::Failed);
  EXPECT_TRUE(a[4].replaced);
  EXPECT_EQ(a[4].state, ts::ActionState::Failed);
  // Items 0 and 1 changed files; 2 and 3 failed.
  EXPECT_EQ(run->ItemCount(), 2);
}

TEST(RunJournal, PathsWithAnyBytesComeBackWhole) {
  TempDir dir;
  const std::vector<std::string> names = {"tab\there", "line\nbreak", "back\\slash\\t", "cr\rx",
                                          std::string("not utf-8 \x82\xA0 \xFF"), "名前.wav", "\\x41"};
  fs::path journal;
  {
    ts::RunJournalFile j(dir.path, "window");
    for (std::size_t i = 0; i < names.size(); ++i)
      j.After(j.Before(int(i), ts::JournalActionKind::Rename, dir.path / names[i], dir.path / (names[i] + "2")), true);
    journal = j.Path();
  }
  const std::optional<ts::JournalRun> run = ts::ReadJournal(journal);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->actions.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(run->actions[i].file, dir.path / names[i]) << i;
    EXPECT_EQ(run->actions[i].to, dir.path / (names[i] + "2")) << i;
  }
  // One line per note: nothing inside a path breaks a line.
  const std::string text = ReadBytes(journal);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 * long(names.size()) + 1);
}

TEST(RunJournal, ARunThatChangedNothingLeavesNoJournal) {
  TempDir dir;
  {
    ts::RunJournalFile j(dir.path / "runs", "window");
    EXPECT_TRUE(j.Path().empty());  // nothing written before the first action
    j.After(j.Before(0, ts::JournalActionKind::Rename, dir.path / "a", dir.path / "b"), false);
    EXPECT_FALSE(j.Path().empty());
    j.Finish();
    EXPECT_TRUE(j.Problem().empty());
  }
  EXPECT_TRUE(Journals(dir.path / "runs").empty());
}

TEST(RunJournal, AKilledRunsLastActionReadsAsBegunAndALineCutShortIsIgnored) {
  TempDir dir;
  fs::path journal;
  {
    ts::RunJournalFile j(dir.path, "window");
    j.After(j.Before(0, ts::JournalActionKind::Rename, dir.path / "a", dir.path / "A"), true);
    j.Before(1, ts::JournalActionKind::Rename, dir.path / "b", dir.path / "B");
    journal = j.Path();
    // Killed here: the "done" line and "end" never come. The file as it is
    // now is what a kill leaves.
    fs::copy_file(journal, dir.path / "cut.journal");
  }
  std::ofstream(dir.path / "cut.journal", std::ios::app) << "done\t2";  // half a line, no line break
  const std::optional<ts::JournalRun> run = ts::ReadJournal(dir.path / "cut.journal");
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->ended);
  ASSERT_EQ(run->actions.size(), 2u);
  EXPECT_EQ(run->actions[0].state, ts::ActionState::Done);
  EXPECT_EQ(run->actions[1].state, ts::ActionState::Begun);
  EXPECT_EQ(run->ItemCount(), 2);
}

TEST(RunJournal, AJournalOfAnotherShapeIsReadAsOneThatCannotBeTrusted) {
  TempDir dir;
  std::ofstream(dir.path / "x.journal") << "something else\nend\n";
  const std::optional<ts::JournalRun> other = ts::ReadJournal(dir.path / "x.journal");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->Trusted());
  EXPECT_EQ(other->faultLine, 1u);
  EXPECT_FALSE(ts::ReadJournal(dir.path / "missing.journal"));
  // Not one whole line (a full disk at the run's first line): nothing to undo.
  std::ofstream(dir.path / "cut.journal") << "Kirivox Renamer run";
  EXPECT_FALSE(ts::ReadJournal(dir.path / "cut.journal"));
}

TEST(RunJournal, TheFolderKeepsTheNewestFiftyAndListsThemNewestFirst) {
  TempDir dir;
  std::vector<fs::path> written;
  for (int i = 0; i < 52; ++i) {
    ts::RunJournalFile j(dir.path, "window");
    j.After(j.Before(i, ts::JournalActionKind::Rename, dir.path / "a", dir.path / "b"), true);
    written.push_back(j.Path());
  }
  EXPECT_EQ(Journals(dir.path), std::vector<fs::path>(written.begin() + 2, written.end()));
  const std::vector<ts::JournalRun> runs = ts::ListRuns(dir.path);
  ASSERT_EQ(runs.size(), 50u);
  EXPECT_EQ(runs.front().file, written.back());
  EXPECT_EQ(runs.front().actions.at(0).item, 51);
  EXPECT_EQ(runs.back().file, written[2]);

  // A run whose every action failed leaves no journal and takes none away.
  {
    ts::RunJournalFile failed(dir.path, "window");
    failed.After(failed.Before(0, ts::JournalActionKind::Rename, dir.path / "a", dir.path / "b"), false);
  }
  EXPECT_EQ(Journals(dir.path), std::vector<fs::path>(written.begin() + 2, written.end()));
}

TEST(RunJournal, AFolderThatCannotBeMadeIsAProblemNotAFailure) {
  TempDir dir;
  std::ofstream(dir.path / "file") << "in the way";
  ts::RunJournalFile j(dir.path / "file" / "runs", "window");
  const int n = j.Before(0, ts::JournalActionKind::Rename, dir.path / "a", dir.path / "b");
  j.After(n, true);
  EXPECT_GT(n, 0);
  EXPECT_NE(j.Problem().find((dir.path / "file").string()), std::string::npos) << j.Problem();
}

// ---- journals that cannot be trusted ------------------------------------------

// An undo's file system that touches nothing and says what it was asked.
class NoteCalls : public ts::UndoFileSystem {
 public:
  std::map<fs::path, ts::FileStamp> files;
  std::vector<std::string> calls;
  bool Exists(const fs::path& p) override { return files.count(p) > 0; }
  std::optional<ts::FileStamp> Stamp(const fs::path& p) override {
    const auto it = files.find(p);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string&) override {
    calls.push_back("rename " + from.string() + " " + to.string());
    return true;
  }
  bool Remove(const fs::path& p, std::string&) override {
    calls.push_back("remove " + p.string());
    return true;
  }
  void ClearLeftovers(const fs::path& p) override { calls.push_back("clear " + p.string()); }
};

// A journal as a run writes it: a rename, an encode that deleted its
// recording, a resampled copy, the end.
const std::string kJournal =
    "Kirivox Renamer run journal 1\n"
    "started\t1765839912\t2026-12-15 23:05:12\ttitlesmith-cli\n"
    "action\t1\t0\trename\t/r/rec001.wav\t/r/A.wav\t5\t1000\n"
    "done\t1\n"
    "action\t2\t1\tmp3\t/r/B.mp3\tnew\n"
    "temporary\t1\t/r/rec002.tmp.wav\n"
    "done\t2\t7\t2000\n"
    "action\t3\t1\tdelete\t/r/rec002.wav\n"
    "done\t3\n"
    "end\n";

// Journals edited by hand or damaged, each found at its first line that is
// not one the program writes; the undo then touches nothing at all, and
// names the journal and the line. (The reader before these rules took a
// number with a sign or a space, a second outcome, and a line it could not
// read it simply passed over; journal_fuzzer keeps trying the rest.)
TEST(UntrustedJournal, EveryLineIsOneTheProgramWritesOrTheUndoTouchesNothing) {
  struct Case {
    const char* what;
    std::string from, to;  // kJournal with from replaced by to
    std::size_t line;      // the first line not trusted
  };
  const Case cases[] = {
      {"another first line", "run journal 1", "run journal 2", 1},
      {"a number with a sign", "action\t1\t0", "action\t+1\t0", 3},
      {"a number with a space", "done\t1\n", "done\t 1\n", 4},
      {"actions out of their order", "action\t2\t1\tmp3", "action\t3\t1\tmp3", 5},
      {"an outcome of no action", "done\t3\n", "done\t4\n", 9},
      {"an outcome twice", "done\t3\n", "done\t3\nfailed\t3\n", 10},
      {"a relative path", "/r/A.wav", "A.wav", 3},
      {"an MP3 that is none", "/r/B.mp3", "/r/thesis.odt", 5},
      {"a copy that is no resampled copy", "/r/rec002.tmp.wav", "/r/rec002.wav", 6},
      {"a stamp that overflows", "done\t2\t7\t2000", "done\t2\t99999999999999999999\t2000", 7},
      {"half a stamp", "\t5\t1000\n", "\t5\n", 3},
      {"a stamp on a rename's outcome", "done\t1\n", "done\t1\t5\t1000\n", 4},
      {"a bad escape", "/r/A.wav", "/r/A\\q.wav", 3},
      {"a carriage return", "done\t1\n", "done\t1\r\n", 4},
      {"a line of another kind", "end\n", "rm\t/r\nend\n", 10},
      {"an action after the end", "end\n", "end\naction\t4\t2\tdelete\t/r/x.wav\n", 11},
      {"a mark before an undo began", "end\n", "end\nreverted\t1\n", 11},
      {"two starts", "done\t1\n", "done\t1\nstarted\t1\t2026\tx\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kJournal;
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const std::optional<ts::JournalRun> run = ts::ReadJournalBytes(text, "/runs/x.journal");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->faultLine, c.line) << run->fault;
    EXPECT_FALSE(run->fault.empty());
    NoteCalls files;
    files.files = {{"/r/A.wav", {5, 1000}}, {"/r/B.mp3", {7, 2000}}, {"/r/thesis.odt", {7, 2000}}};
    const ts::UndoReport report = ts::UndoRun(*run, files);
    EXPECT_EQ(files.calls, std::vector<std::string>{});
    EXPECT_EQ(report.undone, std::vector<std::string>{});
    EXPECT_EQ(report.notUndone, std::vector<std::string>{"/runs/x.journal の " + std::to_string(c.line) +
                                                         " 行目が読めないため、この変換は元に戻しません (" +
                                                         run->fault + ")"});
    EXPECT_EQ(report.closing, "何も元に戻していません");
  }
  // The journal as written is trusted and undone.
  const std::optional<ts::JournalRun> whole = ts::ReadJournalBytes(kJournal, "/runs/x.journal");
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->Trusted()) << whole->faultLine << ": " << whole->fault;
  NoteCalls files;
  files.files = {{"/r/A.wav", {5, 1000}}, {"/r/B.mp3", {7, 2000}}};
  ts::UndoRun(*whole, files);
  EXPECT_EQ(files.calls, (std::vector<std::string>{"clear /r/rec002.tmp.wav", "clear /r/B.mp3",
                                                   "rename /r/A.wav /r/rec001.wav"}));
}

// Among stamped renames, one without a stamp is no note of the run's: the
// file at its new name stays where it is.
TEST(UntrustedJournal, ARenameWithoutItsStampAmongStampedOnesIsNotPutBack) {
  std::string text = kJournal;
  text.replace(text.find("end\n"), 4, "action\t4\t2\trename\t/r/rec003.wav\t/r/C.wav\ndone\t4\nend\n");
  const std::optional<ts::JournalRun> run = ts::ReadJournalBytes(text, "/runs/x.journal");
  ASSERT_TRUE(run && run->Trusted()) << (run ? run->fault : "");
  NoteCalls files;
  files.files = {{"/r/A.wav", {5, 1000}}, {"/r/C.wav", {9, 9}}};
  const ts::UndoReport report = ts::UndoRun(*run, files);
  for (const std::string& call : files.calls) EXPECT_EQ(call.find("/r/C.wav"), std::string::npos) << call;
  ASSERT_FALSE(report.notUndone.empty());
  EXPECT_EQ(report.notUndone.back(), "/r/C.wav は記録に大きさと時刻がないため /r/rec003.wav に戻しません");
}

// A line cut short by a full disk, then closed by an undo that was itself
// cut off after it began: the next undo reads the half line as half a line,
// and never takes the file at the half path for the run's.
TEST(UntrustedJournal, AHalfLineThatAnUndoClosedIsNoNote) {
  TempDir dir;
  const fs::path runs = dir.path / "runs";
  auto put = [&](const char* name, const char* text) { std::ofstream(dir.path / name) << text; };
  put("a.wav", "take a");
  put("b.wav", "take b");
  put("歌", "the user's own file");
  fs::path journal;
  {
    ts::RunJournalFile j(runs, "titlesmith-cli");
    const int a = j.Before(0, ts::JournalActionKind::Rename, dir.path / "a.wav", dir.path / "A.wav");
    fs::rename(dir.path / "a.wav", dir.path / "A.wav");
    j.After(a, true);
    journal = j.Path();
  }
  // The disk filled up in the middle of the next note; the rename went on.
  std::ofstream(journal, std::ios::app | std::ios::binary)
      << "action\t2\t1\trename\t" << (dir.path / "b.wav").string() << "\t" << (dir.path / "歌").string();
  fs::rename(dir.path / "b.wav", dir.path / "歌手B.wav");
  {
    std::FILE* f = std::fopen(journal.c_str(), "r+b");
    ASSERT_TRUE(f);
    ASSERT_TRUE(ts::WriteUndoBegun(f, 1765840000));  // an undo that got no further
    std::fclose(f);
  }
  const std::optional<ts::JournalRun> read = ts::ReadJournal(journal);
  ASSERT_TRUE(read && read->Trusted()) << (read ? read->fault : "");
  ASSERT_EQ(read->actions.size(), 1u);

  const ts::UndoReport report = ts::UndoNewestRun(runs);

  EXPECT_EQ(report.outcome, ts::UndoReport::Outcome::AllUndone);
  EXPECT_EQ(ReadBytes(dir.path / "歌"), "the user's own file");
  EXPECT_EQ(ReadBytes(dir.path / "a.wav"), "take a");
  EXPECT_EQ(ReadBytes(dir.path / "歌手B.wav"), "take b");
  EXPECT_FALSE(fs::exists(dir.path / "b.wav"));
}

// The newest run's journal damaged: the undo takes no older run in its
// place, touches nothing, writes nothing to it, and names it and the line.
TEST(UntrustedJournal, TheNewestRunsDamagedJournalIsRefusedNotPassedOver) {
  TempDir dir;
  const fs::path runs = dir.path / "runs";
  std::ofstream(dir.path / "a.wav") << "take a";
  std::ofstream(dir.path / "b.wav") << "take b";
  fs::path second;
  for (const char* name : {"a", "b"}) {
    ts::RunJournalFile j(runs, "window");
    const fs::path from = dir.path / (std::string(name) + ".wav"), to = dir.path / (std::string(name) + "2.wav");
    const int n = j.Before(0, ts::JournalActionKind::Rename, from, to);
    fs::rename(from, to);
    j.After(n, true);
    second = j.Path();
  }
  std::string text = ReadBytes(second);
  text.replace(text.find("done\t1"), 7, "done\tl");  // one byte damaged
  std::ofstream(second, std::ios::binary | std::ios::trunc) << text;

  const ts::UndoReport report = ts::UndoNewestRun(runs);

  EXPECT_EQ(report.outcome, ts::UndoReport::Outcome::SomeNotUndone);
  ASSERT_EQ(report.notUndone.size(), 1u);
  EXPECT_EQ(report.notUndone[0].rfind(second.string() + " の 4 行目が読めないため", 0), 0u) << report.notUndone[0];
  EXPECT_EQ(ReadBytes(second), text);
  EXPECT_TRUE(fs::exists(dir.path / "a2.wav") && fs::exists(dir.path / "b2.wav"));
  EXPECT_TRUE(ts::HasRunToUndo(runs));
  const std::vector<ts::JournalRun> listed = ts::ListRuns(runs);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].faultLine, 4u);
  EXPECT_NE(ts::UndoQuestionText(listed[0]).find("4 行目が読めないため、何も元に戻しません。"), std::string::npos);
}

struct FolderCase {
  const char* state;  // XDG_STATE_HOME, nullptr: unset
  const char* home;   // HOME, nullptr: unset
  const char* folder;
};

TEST(RunJournal, TheRunsFolderFollowsXdgStateHomeThenHome) {
  const std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const bool hadState = std::getenv("XDG_STATE_HOME") != nullptr;
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const FolderCase cases[] = {
      {"/s", "/h", "/s/Kirivox Renamer/runs/"},
      {nullptr, "/h", "/h/.local/state/Kirivox Renamer/runs/"},
      {"", "/h", "/h/.local/state/Kirivox Renamer/runs/"},
      {"relative/state", "/h", "/h/.local/state/Kirivox Renamer/runs/"},  // not absolute: not used
      {nullptr, nullptr, ""},
  };
  for (const FolderCase& c : cases) {
    if (c.state) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
    if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
    EXPECT_EQ(ts::RunsFolder().string(), c.folder) << (c.state ? c.state : "(unset)");
  }
  if (hadState) setenv("XDG_STATE_HOME", savedState.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
