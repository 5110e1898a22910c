// One night's work, the object the window and titlesmith-cli both drive:
// a guide loaded into it, recordings placed on its rows (and refused when
// they are no recordings), a run planned and run, and undone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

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
    ASSERT_EQ(night_.LoadGuide(guide_, rule_).status, ts::GuideLoadResult::Status::Read);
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
  // A run of the night's with its journal in runs, by "test".
  static ts::RunRequest Request(const fs::path& runs) {
    ts::RunRequest request;
    request.runsFolder = runs;
    request.runner = "test";
    return request;
  }
  ts::Night night_;
  const ts::NameRule rule_;  // the window's defaults
};

TEST_F(NightTest, ALoadedGuideGivesTheRowsOfItsFirstHourAndAnHourChangeRebuildsThem) {
  EXPECT_EQ(night_.Table().HourCount(), 2);
  EXPECT_EQ(night_.Hour(), 0);
  EXPECT_EQ(RowTexts().front(), "歌手A - 夜空.wav");
  ts::NameRule rule;
  rule.titleFirst = true;
  night_.ChangeHour(1, rule);
  EXPECT_EQ(RowTexts().front(), "朝 - 歌手D.wav");
  EXPECT_EQ(RowTexts().size(), 6u);  // the loop runs on to the first hour
}

TEST_F(NightTest, AGuideThatCannotBeReadLeavesTheNightAsItWas) {
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}, rule_).count, 1);
  EXPECT_EQ(night_.LoadGuide(dir_ / "missing.pdf", rule_).status, ts::GuideLoadResult::Status::CannotOpen);
  EXPECT_EQ(night_.Table().Entries[0].SourcePath, a);
  EXPECT_EQ(night_.Rows().Count(), 6);
}

// The night keeps no name rule: each verb that composes or renames rows
// uses the rule it is handed, so a rule changed between two verbs is the one
// the second verb uses, and a verb that composes nothing leaves the rows.
TEST_F(NightTest, EachVerbComposesWithTheRuleItIsHanded) {
  ts::NameRule titleFirst;
  titleFirst.titleFirst = true;
  titleFirst.separatorPad = "";
  ASSERT_EQ(night_.LoadGuide(guide_, titleFirst).status, ts::GuideLoadResult::Status::Read);
  EXPECT_EQ(RowTexts().front(), "夜空-歌手A.wav");

  // Automatic extension off at the drop: the row keeps its name.
  ts::NameRule fixedExtension = titleFirst;
  fixedExtension.autoExt = false;
  ASSERT_EQ(night_.PlaceRecordings({Make("a.mp2")}, fixedExtension).count, 1);
  EXPECT_EQ(RowTexts().front(), "夜空-歌手A.wav");
  // On at the next: only that row's extension follows its recording.
  ASSERT_EQ(night_.PlaceRecordings({Make("b.mp2")}, titleFirst).count, 1);
  EXPECT_EQ(RowTexts()[1], "海へ-歌手B.mp2");

  // The rebuild composes every row anew with its own rule.
  night_.RebuildRows(rule_);
  EXPECT_EQ(RowTexts()[0], "歌手A - 夜空.mp2");
  EXPECT_EQ(RowTexts()[1], "歌手B - 海へ.mp2");
  EXPECT_EQ(RowTexts()[2], "歌手C - 風.wav");
}

// The window's list is the view of the night's rows: every change the night
// makes reaches it, and nothing is read back from it, so a view that shows
// something else cannot change the rows a run is planned from.
TEST_F(NightTest, AViewShowsEveryChangeOfTheRowsAndIsNeverReadFrom) {
  struct Mirror final : ts::RecordingRows {
    ts::RecordingRowVector* shown;
    explicit Mirror(ts::RecordingRowVector* s) : shown(s) {}
    int Count() const override { return shown->Count(); }
    std::string Text(int) const override { return S("見せかけ.wav"); }
    void SetText(int row, std::string text) override { shown->SetText(row, std::move(text)); }
    bool Checked(int) const override { return false; }
    void SetChecked(int row, bool checked) override { shown->SetChecked(row, checked); }
    void Clear() override { shown->Clear(); }
    void Add(std::string text, bool checked) override { shown->Add(std::move(text), checked); }
  };
  ts::RecordingRowVector shown;
  ts::Night night(std::make_unique<Mirror>(&shown));
  auto held = [&night] {
    std::vector<ts::RecordingRowVector::Row> out;
    for (int r = 0; r < night.Rows().Count(); ++r) out.push_back({night.Rows().Text(r), night.Rows().Checked(r)});
    return out;
  };

  ASSERT_EQ(night.LoadGuide(guide_, rule_).status, ts::GuideLoadResult::Status::Read);
  EXPECT_EQ(shown.rows(), held());
  EXPECT_EQ(shown.Count(), 6);
  ASSERT_TRUE(night.SetCheck(1, false));
  ASSERT_EQ(night.PlaceRecordings({Make("a.mp2")}, rule_).count, 1);
  ASSERT_TRUE(night.EditRow(2, rec_ / "c.wav", S("手で.wav")));
  EXPECT_EQ(shown.rows(), held());
  EXPECT_EQ(ts::sjis::ToUtf8(night.Rows().Text(0)), "歌手A - 夜空.mp2");
  EXPECT_FALSE(night.Rows().Checked(1));
  EXPECT_TRUE(night.Rows().Checked(2));
  ASSERT_EQ(night.Plan(ts::RunSettings{}).size(), 2u);  // rows 0 and 2, as the night holds them
  ASSERT_TRUE(night.Clear());
  EXPECT_EQ(shown.Count(), 0);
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
    const ts::Placed placed = night_.PlaceRecordings({a, c.file}, rule_);
    EXPECT_FALSE(placed.ok());
    EXPECT_EQ(placed.fault, c.fault);
    EXPECT_EQ(placed.refused, c.file);
    EXPECT_EQ(ts::RecordingFaultText(placed.fault), c.text);
    EXPECT_EQ(placed.count, 0);
    for (const ts::TrackEntry& e : night_.Table().Entries) EXPECT_TRUE(e.SourcePath.empty());
    // A drop of it alone on the automatic import is refused alike.
    EXPECT_EQ(night_.ImportSeries(c.file, rule_).fault, c.fault);
  }
  // The drop as the window plans it: the folder among the recordings.
  const ts::DropPlan plan = night_.PlanDropOf({a, rec_ / "sub"}, false, false, {"401"});
  ASSERT_EQ(plan.action, ts::DropAction::Place);
  const ts::Placed placed = night_.CarryOut(plan, rule_);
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
  const ts::Placed placed = night_.ImportSeries(first, rule_);
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(placed.count, 2);
  EXPECT_EQ(night_.Table().Entries[0].SourcePath, first);
  EXPECT_TRUE(night_.Table().Entries[1].SourcePath.empty());
  EXPECT_FALSE(night_.Rows().Checked(1));
  EXPECT_EQ(night_.Table().Entries[2].SourcePath, rec_ / "rec002.wav");
}

TEST_F(NightTest, AnEditedRowIsPlannedUnderItsTypedNameAndTheRunRenamesToIt) {
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}, rule_).count, 1);
  EXPECT_FALSE(night_.EditRow(99, a, "x"));
  ASSERT_TRUE(night_.EditRow(0, a, S("手で付けた名前.wav")));
  for (int r = 1; r < night_.Rows().Count(); ++r) night_.SetCheck(r, false);
  const std::vector<ts::RunItem> items = night_.Plan(ts::RunSettings{});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].target, rec_ / "手で付けた名前.wav");
  ts::PlainRunEncoder encoder;
  const fs::path runs = dir_ / "runs";
  const ts::NightRunResult result = night_.Run(items, ts::RunSettings{}, encoder, Request(runs));
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(fs::exists(rec_ / "手で付けた名前.wav"));
  EXPECT_FALSE(fs::exists(a));
  // The night made the journal and finished it.
  EXPECT_TRUE(result.journalProblem.empty());
  ASSERT_FALSE(result.journal.empty());
  EXPECT_EQ(result.journal.parent_path(), runs);

  // Undone: the recording has its name back, and the rows keep it whichever
  // hour is chosen next.
  const std::optional<ts::JournalRun> asked = night_.RunToUndo(runs);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->file, result.journal);
  EXPECT_EQ(asked->runner, "test");
  const ts::UndoReport report = night_.Undo(*asked);
  EXPECT_EQ(report.outcome, ts::UndoReport::Outcome::AllUndone);
  EXPECT_TRUE(fs::exists(a));
  night_.ChangeHour(1, rule_);
  EXPECT_EQ(night_.Table().Entries[3].SourcePath, a);  // row 0 of hour 2 shows track 3
  EXPECT_TRUE(night_.Table().Entries[0].SourcePath.empty());
}

// The user is asked about one run; another run (titlesmith-cli's) ends
// before the answer: the run agreed to is undone, and the newer one is left
// for the next undo.
TEST_F(NightTest, TheUndoTakesTheRunAgreedToNotOneThatCameAfterTheQuestion) {
  const fs::path runs = dir_ / "runs";
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}, rule_).count, 1);
  for (int r = 1; r < night_.Rows().Count(); ++r) night_.SetCheck(r, false);
  ts::PlainRunEncoder encoder;
  ASSERT_TRUE(night_.Run(night_.Plan(ts::RunSettings{}), ts::RunSettings{}, encoder, Request(runs)).ok);
  const fs::path first = rec_ / "歌手A - 夜空.wav";
  ASSERT_TRUE(fs::exists(first));

  const std::optional<ts::JournalRun> asked = night_.RunToUndo(runs);
  ASSERT_TRUE(asked);

  // Meanwhile another run renames another recording.
  ts::Night other;
  ASSERT_EQ(other.LoadGuide(guide_, rule_).status, ts::GuideLoadResult::Status::Read);
  const fs::path b = Make("b.wav");
  ASSERT_EQ(other.PlaceRecordings({b}, rule_).count, 1);
  for (int r = 1; r < other.Rows().Count(); ++r) other.SetCheck(r, false);
  ASSERT_TRUE(other.EditRow(0, b, S("後の実行.wav")));
  const ts::NightRunResult newer = other.Run(other.Plan(ts::RunSettings{}), ts::RunSettings{}, encoder, Request(runs));
  ASSERT_TRUE(newer.ok);
  ASSERT_NE(newer.journal, asked->file);
  ASSERT_EQ(night_.RunToUndo(runs)->file, newer.journal);  // the newest now

  const ts::UndoReport report = night_.Undo(*asked);

  EXPECT_EQ(report.outcome, ts::UndoReport::Outcome::AllUndone);
  EXPECT_EQ(report.startedText, asked->startedText);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(rec_ / "後の実行.wav"));  // the newer run is untouched
  EXPECT_FALSE(fs::exists(b));
  // The newer run is the one the next undo takes; the agreed one is done.
  EXPECT_EQ(night_.RunToUndo(runs)->file, newer.journal);
  EXPECT_EQ(night_.Undo(*asked).outcome, ts::UndoReport::Outcome::NothingToUndo);
}

// The night works out the workers from the chosen count (0: every core; never
// more than the items), and the encodes go to worker threads, one included:
// the calling thread only waits, and is woken when an item is done.
TEST_F(NightTest, TheRunsWorkersComeFromTheChosenCountAndTheEncodesLeaveTheCallingThread) {
  std::vector<fs::path> takes;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) takes.push_back(Make(name));
  ASSERT_EQ(night_.PlaceRecordings(takes, rule_).count, 3);
  for (int r = 3; r < night_.Rows().Count(); ++r) night_.SetCheck(r, false);
  ts::RunSettings settings;
  settings.encode = true;
  const std::vector<ts::RunItem> items = night_.Plan(settings);
  ASSERT_EQ(items.size(), 3u);

  // Every encode fails at once (the takes are no WAV files): only where it
  // ran and who was told count here.
  struct Where final : ts::RunEncoder {
    std::mutex m;
    std::set<std::thread::id> threads;
    ts::Encoded EncodeCodec(const ts::RunItem&, const ts::RunSettings&, ts::ItemMessages&) override {
      std::lock_guard lock(m);
      threads.insert(std::this_thread::get_id());
      return {};
    }
    ts::Encoded EncodeLibrary(const ts::RunItem& i, const ts::RunSettings& s, ts::ItemMessages& said) override {
      return EncodeCodec(i, s, said);
    }
  };
  struct Case {
    int jobs;
    unsigned workers;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{16, 3}, Case{0, std::min(3u, ts::RunExecutor::MachineCores())}}) {
    Where encoder;
    std::atomic<int> wakes{0};
    std::vector<int> percents;
    ts::RunRequest request = Request(dir_ / "runs");
    request.jobs = c.jobs;
    request.callbacks.waiting = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    request.callbacks.wake = [&] { ++wakes; };
    request.progress = [&](const ts::RunProgress::Snapshot& s) { percents.push_back(s.percent); };

    const ts::NightRunResult result = night_.Run(items, settings, encoder, request);

    EXPECT_EQ(result.workers, c.workers) << c.jobs;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(encoder.threads.count(std::this_thread::get_id()), 0u) << c.jobs;
    EXPECT_GE(wakes.load(), 3) << c.jobs;  // once per item at least
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
  }
}

// While a run goes the table, the rows and the recordings are the run's:
// every verb that would change them is refused and changes nothing, a load
// is asked for and kept for after the run, and no second run starts. Once the
// run has ended the night takes them again.
TEST_F(NightTest, WhileARunGoesTheNightRefusesWhatWouldChangeItAndKeepsALoadForAfter) {
  const fs::path a = Make("a.wav");
  const fs::path b = Make("b.wav");
  const fs::path late = Make("late.wav");
  ASSERT_EQ(night_.PlaceRecordings({a, b}, rule_).count, 2);
  for (int r = 2; r < night_.Rows().Count(); ++r) night_.SetCheck(r, false);
  const std::vector<std::string> rowsBefore = RowTexts();
  struct Refused {
    std::string verb;
    bool refused;
  };
  std::vector<Refused> during;
  ts::NightWork busy = ts::NightWork::None;
  std::vector<std::string> rowsDuring;
  struct NoFetch final : ts::GuideFetcher {
    int asked = 0;
    bool Fetch(const std::string&, const fs::path&) override { return ++asked, false; }
  } fetcher;
  ts::PlainRunEncoder encoder;
  ts::RunRequest request = Request(dir_ / "runs");
  request.callbacks.itemDone = [&](const ts::RunItem&, const ts::ItemOutcome&) {
    if (!during.empty()) return;
    busy = night_.Busy();
    ts::ChannelLoad load;
    load.channel = "401";
    load.dropped = guide_;
    ts::NameRule rule;
    rule.titleFirst = true;
    during = {
        {"Clear", !night_.Clear()},
        {"ChooseChannel", !night_.ChooseChannel("402")},
        {"ChangeHour", !night_.ChangeHour(1, rule)},
        {"RebuildRows", !night_.RebuildRows(rule)},
        {"PlaceRecordings", night_.PlaceRecordings({late}, rule).runGoing},
        {"ImportSeries", night_.ImportSeries(late, rule).runGoing},
        {"CarryOut", night_.CarryOut(night_.PlanDropOf({late}, false, false, {}), rule).runGoing},
        {"EditRow", !night_.EditRow(0, late, S("手で.wav"))},
        {"SetCheck", !night_.SetCheck(0, false)},
        {"CheckAll", !night_.CheckAll(false)},
        {"TakeTable", !night_.TakeTable(ts::TrackTable{}, rule)},
        {"LoadGuide", night_.LoadGuide(guide_, rule).runGoing},
        {"LoadChannel", night_.LoadChannel(load, fetcher).outcome == ts::ChannelLoaded::Outcome::Asked},
        {"Undo", night_.Undo(ts::JournalRun{}).outcome == ts::UndoReport::Outcome::RunGoing},
        {"Run", !night_.Run({}, ts::RunSettings{}, encoder, Request(dir_ / "runs")).ok},
    };
    rowsDuring = RowTexts();
  };

  const ts::NightRunResult result = night_.Run(night_.Plan(ts::RunSettings{}), ts::RunSettings{}, encoder, request);

  ASSERT_TRUE(result.ok);
  EXPECT_EQ(busy, ts::NightWork::Run);
  ASSERT_EQ(during.size(), 15u);
  for (const Refused& r : during) EXPECT_TRUE(r.refused) << r.verb;
  EXPECT_EQ(rowsDuring, rowsBefore);
  EXPECT_TRUE(night_.Rows().Checked(0));
  EXPECT_EQ(night_.Channel(), "");
  EXPECT_EQ(night_.Table().TrackCount, 6);
  EXPECT_EQ(fetcher.asked, 0);
  EXPECT_EQ(night_.Hour(), 0);
  for (const ts::TrackEntry& e : night_.Table().Entries) EXPECT_NE(e.SourcePath, late);
  EXPECT_TRUE(fs::exists(late));
  // The run renamed its two recordings and nothing else.
  EXPECT_TRUE(fs::exists(rec_ / "歌手A - 夜空.wav"));
  EXPECT_TRUE(fs::exists(rec_ / "歌手B - 海へ.wav"));

  EXPECT_EQ(night_.Busy(), ts::NightWork::None);
  const std::optional<ts::AskedLoad> asked = night_.TakeAskedLoad();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->dropped, guide_);
  EXPECT_FALSE(night_.TakeAskedLoad());
  EXPECT_TRUE(night_.Clear());
  EXPECT_EQ(night_.Rows().Count(), 0);
}

// クリア: the rows go, no channel and the first hour are chosen; the table
// and its recordings stay, and the next rebuild shows them again.
TEST_F(NightTest, ClearLeavesTheTableAndItsRecordingsForTheNextRebuild) {
  night_.ChooseChannel("401");
  night_.ChangeHour(1, rule_);
  const fs::path a = Make("a.wav");
  ASSERT_EQ(night_.PlaceRecordings({a}, rule_).count, 1);  // track 3, row 0 of hour 2

  night_.Clear();

  EXPECT_EQ(night_.Rows().Count(), 0);
  EXPECT_EQ(night_.Hour(), 0);
  EXPECT_EQ(night_.Channel(), "");
  EXPECT_EQ(night_.Table().TrackCount, 6);
  EXPECT_EQ(night_.Table().Entries[3].SourcePath, a);
  night_.RebuildRows(rule_);
  EXPECT_EQ(RowTexts().front(), "歌手A - 夜空.wav");
  EXPECT_EQ(night_.Rows().Count(), 6);
}

}  // namespace
