// A run on several workers as the window holds it: one progress over the
// whole run's audio (weighed by each recording's sample frames, fed from the
// workers, never going back), the calling thread kept busy with its own
// work while it waits, and the plain encoders stopped in the middle of their
// items, leaving every recording and nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "encoding/mp3_library.h"
#include "platform/path_text.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/run_progress.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

std::vector<ts::RunItem> ItemsOnRows(std::initializer_list<int> rows) {
  std::vector<ts::RunItem> items;
  for (int r : rows) {
    ts::RunItem item;
    item.row = r;
    items.push_back(item);
  }
  return items;
}

// Takes of the given lengths in dir, one track and checked row each, planned
// for the encoder path.
struct Night {
  ts::TrackTable table;
  ts::RecordingRowVector rows;
  std::vector<fs::path> takes;
  Night(const fs::path& dir, const std::vector<double>& seconds) {
    table.TrackCount = static_cast<int>(seconds.size());
    table.HourStart = {0};
    table.HourLabel = {"1"};
    for (std::size_t t = 0; t < seconds.size(); ++t) {
      ts::TrackEntry e;
      e.Title = "T" + std::to_string(t);
      e.Performer = "P";
      e.SourcePath = dir / ("take" + std::to_string(t) + ".wav");
      ts::test::WavSpec spec;
      spec.seconds = seconds[t];
      EXPECT_TRUE(ts::test::WriteWav(e.SourcePath, spec));
      takes.push_back(e.SourcePath);
      table.Entries.push_back(e);
      rows.Add("name" + std::to_string(t) + ".wav", true);
    }
  }
};

}  // namespace

// ---- the run's progress ----------------------------------------------------

TEST(RunProgress, WeighsEachItemByItsFramesAndReachesTheWholeOnlyWhenAllAreDone) {
  const std::vector<ts::RunItem> items = ItemsOnRows({2, 5, 9});
  ts::RunProgress progress(items, {100, 300, 600});
  struct Step {
    int item;
    std::uint64_t done, total;  // total 0: the item is over
    std::string text;
  };
  const Step steps[] = {
      {-1, 0, 0, "エンコード中（0/3 件、0%）"},
      {1, 1, 2, "エンコード中（0/3 件、15%）"},     // half of 300 of 1000
      {2, 25, 100, "エンコード中（0/3 件、30%）"},  // and a quarter of 600
      {1, 0, 0, "エンコード中（1/3 件、45%）"},     // the second item over, ahead of the first
      {1, 1, 10, "エンコード中（1/3 件、45%）"},    // a report after its end changes nothing
      {2, 10, 100, "エンコード中（1/3 件、45%）"},  // nor one below an earlier one
      {0, 100, 100, "エンコード中（1/3 件、55%）"},
      {2, 600, 600, "エンコード中（1/3 件、99%）"},  // all audio read, files not all finished
      {0, 0, 0, "エンコード中（2/3 件、99%）"},
      {2, 0, 0, "エンコード中（3/3 件、100%）"},
  };
  for (const Step& s : steps) {
    if (s.item >= 0) {
      if (s.total == 0)
        progress.Finished(items[static_cast<std::size_t>(s.item)]);
      else
        progress.Reached(items[static_cast<std::size_t>(s.item)], s.done, s.total);
    }
    EXPECT_EQ(ts::RunProgressText(progress.Now()), s.text) << s.text;
  }
}

// A caller waiting for news is told when the run's percentage rises, once
// per percent however many blocks report.
TEST(RunProgress, TellsOfEachRiseOfThePercentageOnce) {
  const std::vector<ts::RunItem> items = ItemsOnRows({0, 1});
  ts::RunProgress progress(items, {1000, 1000});
  int told = 0;
  progress.OnRise([&] { ++told; });
  progress.Reached(items[0], 1, 1000);  // 0.05 %: no rise
  EXPECT_EQ(told, 0);
  for (std::uint64_t block = 2; block <= 100; ++block) progress.Reached(items[0], block, 1000);
  EXPECT_EQ(told, 5);  // 1 % to 5 %
  progress.Reached(items[1], 1000, 1000);
  EXPECT_EQ(told, 6);  // 55 % at once
  progress.Reached(items[1], 500, 1000);  // behind an earlier report
  progress.Finished(items[0]);             // an item's end is told by the run itself
  EXPECT_EQ(told, 6);
}

TEST(RunProgress, RunsWhoseAudioIsUnknownCountTheirItems) {
  // Recordings that cannot be read weigh nothing: the items done are the measure.
  const std::vector<ts::RunItem> items = ItemsOnRows({0, 1, 2, 3});
  ts::RunProgress progress(items, {0, 0, 0, 0});
  progress.Reached(items[0], 5, 10);
  EXPECT_EQ(progress.Now().percent, 0);
  progress.Finished(items[0]);
  EXPECT_EQ(progress.Now().percent, 25);
  // An item that is not of the run is not counted.
  ts::RunItem stranger;
  stranger.row = 7;
  progress.Finished(stranger);
  EXPECT_EQ(progress.Now().itemsDone, 1u);
}

TEST(RunProgress, ReadsEachRecordingsSampleFramesAndWeighsARefusedItemAsNothing) {
  const ts::test::TempFolder dir("ts_workers_");
  ts::test::WavSpec stereo16;
  stereo16.seconds = 0.5;
  ts::test::WavSpec mono8;
  mono8.channels = 1;
  mono8.bitsPerSample = 8;
  mono8.sampleRate = 22050;
  mono8.seconds = 1.0;
  // A recorder cut off before it wrote the size: the audio runs to the end.
  ts::test::WavSpec cutOff = stereo16;
  cutOff.declaredDataSize = 0;
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "a.wav", stereo16));
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "b.wav", mono8));
  ASSERT_TRUE(ts::test::WriteWav(dir.path / "c.wav", cutOff));
  ASSERT_TRUE(ts::test::WriteBytes(dir.path / "d.wav", "not a recording"));
  EXPECT_EQ(ts::RecordingSampleFrames(dir.path / "a.wav"), 22050u);
  EXPECT_EQ(ts::RecordingSampleFrames(dir.path / "b.wav"), 22050u);
  EXPECT_EQ(ts::RecordingSampleFrames(dir.path / "c.wav"), 22050u);
  EXPECT_EQ(ts::RecordingSampleFrames(dir.path / "d.wav"), 0u);
  EXPECT_EQ(ts::RecordingSampleFrames(dir.path / "missing.wav"), 0u);

  std::vector<ts::RunItem> items = ItemsOnRows({0, 1, 2});
  items[0].source = dir.path / "a.wav";
  items[1].source = dir.path / "b.wav";
  items[1].refusal = "refused";
  items[2].source = dir.path / "b.wav";
  ts::RunProgress progress(items);
  progress.Reached(items[0], 1, 1);
  EXPECT_EQ(progress.Now().percent, 50);  // 22050 of 44100: the refused item weighs nothing
}

TEST(RunProgress, SnapshotsNeverGoBackWhileWorkersReport) {
  const std::size_t n = 8;
  std::vector<ts::RunItem> items;
  std::vector<std::uint64_t> frames;
  for (std::size_t i = 0; i < n; ++i) {
    ts::RunItem item;
    item.row = static_cast<int>(i);
    items.push_back(item);
    frames.push_back(1000 + 37 * i);
  }
  ts::RunProgress progress(items, frames);
  std::atomic<std::size_t> next{0};
  std::vector<std::jthread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < n; i = next++) {
        for (std::uint64_t done = 0; done <= 200; ++done) progress.Reached(items[i], done, 200);
        progress.Finished(items[i]);
      }
    });
  ts::RunProgress::Snapshot last;
  bool backwards = false;
  while (last.itemsDone < n) {
    const ts::RunProgress::Snapshot now = progress.Now();
    if (now.itemsDone < last.itemsDone || now.percent < last.percent) backwards = true;
    last = now;
  }
  workers.clear();
  EXPECT_FALSE(backwards);
  EXPECT_EQ(ts::RunProgressText(progress.Now()), "エンコード中（8/8 件、100%）");
}

// ---- waiting on the calling thread ------------------------------------------

namespace {

// Each item waits until the calling thread has been in `waiting` a few
// times: a run that slept instead would never end them (they give up after
// a while and fail).
class WaitsForTheCaller : public ts::RunEncoder {
 public:
  std::atomic<int> waits{0};
  ts::Encoded EncodeCodec(const ts::RunItem&, const ts::RunSettings&, ts::ItemMessages&) override { return Wait(); }
  ts::Encoded EncodeLibrary(const ts::RunItem&, const ts::RunSettings&, ts::ItemMessages&) override { return Wait(); }

 private:
  ts::Encoded Wait() {
    const int start = waits.load();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waits.load() < start + 3)
      if (std::chrono::steady_clock::now() > giveUp) return {};
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {true, false};
  }
};

}  // namespace

TEST(RunOnWorkers, TheCallingThreadDoesItsOwnWorkWhileItWaits) {
  std::vector<ts::RunItem> items = ItemsOnRows({0, 1, 2, 3});
  for (ts::RunItem& item : items) item.target = "/nowhere/out.mp3";
  WaitsForTheCaller encoder;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  std::vector<int> reported;
  ts::RunCallbacks callbacks;
  callbacks.waiting = [&] {
    if (std::this_thread::get_id() != caller) elsewhere = true;
    ++encoder.waits;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  callbacks.itemDone = [&](const ts::RunItem& item, const ts::ItemOutcome&) { reported.push_back(item.row); };
  ts::RunSettings settings;
  settings.encode = true;

  const ts::RunResult result = ts::RunConversion(items, settings, encoder, ts::RunExecutor::Workers(2), callbacks);

  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(elsewhere);
  EXPECT_GE(encoder.waits.load(), 3);
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3}));
}

// ---- the plain encoders stopped and watched --------------------------------

class PlainEncoderOnWorkers : public testing::TestWithParam<ts::EncodePath> {};

TEST_P(PlainEncoderOnWorkers, AStopEndsTheItemsUnderWayAndLeavesOnlyTheRecordings) {
  const ts::test::TempFolder dir("ts_workers_");
  Night night(dir.path, {20, 20, 20, 20, 20, 20});
  ts::RunSettings settings;
  settings.encode = true;
  settings.path = GetParam();
  settings.deleteSource = true;
  ts::PlainRunEncoder encoder(ts::mp3lib::LameLibrary::Load());
  const std::vector<ts::RunItem> items = ts::PlanRun(night.table, 0, night.rows, settings);
  ts::RunProgress progress(items);
  std::atomic<bool> stop{false};
  encoder.ReportTo(&progress);
  encoder.StopWhen(&stop);
  encoder.UseWindowTexts(true);
  std::vector<ts::ItemOutcome> outcomes;
  ts::RunCallbacks callbacks;
  // The stop comes once the run's audio is under way.
  callbacks.shouldStop = [&] {
    if (progress.Now().percent >= 1) stop = true;
    return stop.load();
  };
  callbacks.waiting = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  callbacks.itemDone = [&](const ts::RunItem&, const ts::ItemOutcome& o) { outcomes.push_back(o); };

  const ts::RunResult result = ts::RunConversion(items, settings, encoder, ts::RunExecutor::Workers(4), callbacks);

  EXPECT_TRUE(result.stopped);
  EXPECT_LT(progress.Now().percent, 50);
  std::vector<std::string> expected;
  for (const fs::path& take : night.takes) expected.push_back(take.filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ts::test::FileNames(dir.path), expected);  // every recording, no MP3, no temporary
  for (const ts::ItemOutcome& o : outcomes) {
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.messages.empty());  // a stop is no error to show
  }
}

TEST_P(PlainEncoderOnWorkers, EachEncoderReportsItsWholeAudioToTheRunsProgress) {
  const ts::test::TempFolder dir("ts_workers_");
  Night night(dir.path, {0.6, 0.2, 0.4});
  ts::RunSettings settings;
  settings.encode = true;
  settings.path = GetParam();
  ts::PlainRunEncoder encoder(ts::mp3lib::LameLibrary::Load());
  const std::vector<ts::RunItem> items = ts::PlanRun(night.table, 0, night.rows, settings);
  ts::RunProgress progress(items);
  encoder.ReportTo(&progress);
  int lastPercent = -1;
  ts::RunCallbacks callbacks;
  callbacks.itemDone = [&](const ts::RunItem&, const ts::ItemOutcome& o) { EXPECT_TRUE(o.ok); };
  callbacks.waiting = [&] {
    lastPercent = progress.Now().percent;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  const ts::RunResult result = ts::RunConversion(items, settings, encoder, ts::RunExecutor::Workers(3), callbacks);

  EXPECT_TRUE(result.ok);
  // All of every recording's audio was reported read; only the items'
  // ends (which the caller counts) make it whole.
  EXPECT_EQ(progress.Now().percent, 99);
  EXPECT_EQ(progress.Now().itemsDone, 0u);
  EXPECT_LE(lastPercent, 99);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PlainEncoderOnWorkers,
                         testing::Values(ts::EncodePath::Codec, ts::EncodePath::Library),
                         [](const testing::TestParamInfo<ts::EncodePath>& p) {
                           return p.param == ts::EncodePath::Codec ? std::string("Codec") : std::string("Library");
                         });

// The window's texts: the Part's words, the reason in the user's words and
// the recording; the command line's: the Part's words and the library's own.
TEST(PlainEncoderTexts, TheWindowsTextsNameTheRecordingAndTheReasonInJapanese) {
  const ts::test::TempFolder dir("ts_workers_");
  Night night(dir.path, {0.2});
  ASSERT_TRUE(ts::test::WriteBytes(night.takes[0], "not a recording"));
  ts::RunSettings settings;
  settings.encode = true;
  settings.path = ts::EncodePath::Library;
  const std::vector<ts::RunItem> items = ts::PlanRun(night.table, 0, night.rows, settings);
  for (const bool window : {true, false}) {
    ts::PlainRunEncoder encoder(ts::mp3lib::LameLibrary::Load());
    encoder.UseWindowTexts(window);
    ts::ItemMessages messages;
    EXPECT_FALSE(encoder.EncodeLibrary(items[0], settings, messages).ok);
    ASSERT_EQ(messages.size(), 1u);
    if (window)
      EXPECT_EQ(messages[0], "午後DLLを初期化できません\nWAVE ファイルではありません\n(録音 " +
                                 ts::PathToUtf8(night.takes[0]) + ")");
    else
      EXPECT_EQ(messages[0].rfind("午後DLLを初期化できません (", 0), 0u) << messages[0];
  }
}
