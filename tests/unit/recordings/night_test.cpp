// One night's work, the object the window and titlesmith-cli both drive:
// a guide loaded into it, recordings placed on its rows (and refused when
// they are no recordings), a run planned and run, and undone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli_guide_folder.h"
#include "recordings/night.h"
#include "recordings/plain_run_encoder.h"

namespace fs = std::filesystem;
using ts::test::S;

namespace {

class NightTest : public ts::test::CliGuideFolder {
 protected:
  void SetUp() override {
    CliGuideFolder::SetUp();
    ASSERT_EQ(night_.LoadGuide(guide_).status, ts::GuideLoadResult::Status::Read);
  }
  fs::path Make(const std::string& name) {
    std::ofstream(rec_ / name, std::ios::binary) << "take " << name;
    return rec_ / name;
  }
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> out;
    for (int r = 0; r < night_.Rows().Count(); ++r) out.push_back(ts::sjis::ToUtf8(night_.Rows().Text(r)));
    return out;
  }
  ts::Night night_;
};

TEST_F(NightTest, ALoadedGuideGivesTheRowsOfItsFirstHourAndAnHourChangeRebuildsThem) {
  EXPECT_EQ(night_.Table().HourCount(), 2);
  EXPECT_EQ(night_.Hour(), 0);
  EXPECT_EQ(RowTexts().front(), "歌手A - 夜空.wav");
  ts::NameRule rule;
  rule.titleFirst = true;
  night_.Choose(1, rule);
  night_.ChangeHour(1);
  EXPECT_EQ(RowTexts().front(), "朝 - 歌手D.wav");
  EXPECT_EQ(RowTexts().size(), 6u);  // the loop runs on to the first hour
}

TEST_F(NightTest, AGuideThatCannotBeReadLeavesTheNightAsItWas) {
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}).count, 1);
  EXPECT_EQ(night_.LoadGuide(dir_ / "missing.pdf").status, ts::GuideLoadResult::Status::CannotOpen);
  EXPECT_EQ(night_.Table().Entries[0].SourcePath, a);
  EXPECT_EQ(night_.Rows().Count(), 6);
}

// A folder, a device or a missing file is no recording: the whole drop (or
// command line) is refused, the first such file named, nothing placed.
TEST_F(NightTest, WhatIsNoRecordingIsRefusedAndNothingIsPlaced) {
  const fs::path a = Make("a.wav");
  fs::create_directory(rec_ / "sub");
  ASSERT_EQ(::mkfifo((rec_ / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path file;
    ts::RecordingFault fault;
    const char* text;
  };
  const Case cases[] = {
      {rec_ / "sub", ts::RecordingFault::Folder, "a folder, not a recording"},
      {rec_ / "pipe", ts::RecordingFault::NotAFile, "not a regular file"},
      {"/dev/null", ts::RecordingFault::NotAFile, "not a regular file"},
      {rec_ / "gone.wav", ts::RecordingFault::Missing, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const ts::Placed placed = night_.PlaceRecordings({a, c.file});
    EXPECT_FALSE(placed.ok());
    EXPECT_EQ(placed.fault, c.fault);
    EXPECT_EQ(placed.refused, c.file);
    EXPECT_EQ(ts::RecordingFaultText(placed.fault), c.text);
    EXPECT_EQ(placed.count, 0);
    for (const ts::TrackEntry& e : night_.Table().Entries) EXPECT_TRUE(e.SourcePath.empty());
    // A drop of it alone on the automatic import is refused alike.
    EXPECT_EQ(night_.ImportSeries(c.file).fault, c.fault);
  }
  // The drop as the window plans it: the folder among the recordings.
  const ts::DropPlan plan = night_.PlanDropOf({a, rec_ / "sub"}, false, false, {"401"});
  ASSERT_EQ(plan.action, ts::DropAction::Place);
  const ts::Placed placed = night_.CarryOut(plan);
  EXPECT_EQ(placed.fault, ts::RecordingFault::Folder);
  EXPECT_EQ(placed.refused, rec_ / "sub");
  EXPECT_EQ(night_.RowWithoutRecording(), std::optional<int>(0));
}

// A folder with a series member's name is not taken for that recording: its
// row is unchecked, as for a missing one, and the series goes on after it.
TEST_F(NightTest, TheAutomaticSeriesSkipsAFolderOfAMembersName) {
  const fs::path first = Make("rec000.wav");
  fs::create_directory(rec_ / "rec001.wav");
  Make("rec002.wav");
  const ts::Placed placed = night_.ImportSeries(first);
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(placed.count, 2);
  EXPECT_EQ(night_.Table().Entries[0].SourcePath, first);
  EXPECT_TRUE(night_.Table().Entries[1].SourcePath.empty());
  EXPECT_FALSE(night_.Rows().Checked(1));
  EXPECT_EQ(night_.Table().Entries[2].SourcePath, rec_ / "rec002.wav");
}

TEST_F(NightTest, AnEditedRowIsPlannedUnderItsTypedNameAndTheRunRenamesToIt) {
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}).count, 1);
  EXPECT_FALSE(night_.EditRow(99, a, "x"));
  ASSERT_TRUE(night_.EditRow(0, a, S("手で付けた名前.wav")));
  for (int r = 1; r < night_.Rows().Count(); ++r) night_.Rows().SetChecked(r, false);
  const std::vector<ts::RunItem> items = night_.Plan(ts::RunSettings{});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].target, rec_ / "手で付けた名前.wav");
  ts::PlainRunEncoder encoder;
  const fs::path runs = dir_ / "runs";
  ts::RunJournalFile journal(runs, "test");
  ts::RunCallbacks callbacks;
  callbacks.journal = &journal;
  const ts::RunResult result = night_.Run(items, ts::RunSettings{}, encoder, ts::RunExecutor::OneWorker(), callbacks);
  journal.Finish();
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(fs::exists(rec_ / "手で付けた名前.wav"));
  EXPECT_FALSE(fs::exists(a));

  // Undone: the recording has its name back, and the rows keep it whichever
  // hour is chosen next.
  const ts::UndoReport report = night_.Undo(runs);
  EXPECT_EQ(report.outcome, ts::UndoReport::Outcome::AllUndone);
  EXPECT_TRUE(fs::exists(a));
  night_.ChangeHour(1);
  EXPECT_EQ(night_.Table().Entries[3].SourcePath, a);  // row 0 of hour 2 shows track 3
  EXPECT_TRUE(night_.Table().Entries[0].SourcePath.empty());
}

// クリア: the rows go, no channel and the first hour are chosen; the table
// and its recordings stay, and the next rebuild shows them again.
TEST_F(NightTest, ClearLeavesTheTableAndItsRecordingsForTheNextRebuild) {
  night_.ChooseChannel("401");
  night_.ChangeHour(1);
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}).count, 1);  // track 3, row 0 of hour 2

  night_.Clear();

  EXPECT_EQ(night_.Rows().Count(), 0);
  EXPECT_EQ(night_.Hour(), 0);
  EXPECT_EQ(night_.Channel(), "");
  EXPECT_EQ(night_.Table().TrackCount, 6);
  EXPECT_EQ(night_.Table().Entries[3].SourcePath, a);
  night_.RebuildRows();
  EXPECT_EQ(RowTexts().front(), "歌手A - 夜空.wav");
  EXPECT_EQ(night_.Rows().Count(), 6);
}

}  // namespace
