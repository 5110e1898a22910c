// The run journal on real files: what a run notes reads back as it was
// noted, whatever bytes its paths hold; a run that changed nothing leaves no
// journal; the folder keeps the newest 50; where the folder is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "recordings/run_journal.h"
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

TEST(RunJournal, NotAJournalIsNotRead) {
  TempDir dir;
  std::ofstream(dir.path / "x.journal") << "something else\nend\n";
  EXPECT_FALSE(ts::ReadJournal(dir.path / "x.journal"));
  EXPECT_FALSE(ts::ReadJournal(dir.path / "missing.journal"));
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
