// The conversion run's core over rows in memory: which rows take part, how
// the two encoders and the delete setting are used, what is logged, a run
// asked to stop, and several workers. Then the run on real audio where names
// meet: a guide hour that repeats a song, a recording named like another
// item's output, a recording named like its own output. With the recordings
// deleted after encoding, on both encoder paths and on one to three workers,
// every recording's audio must still be there afterwards (as its WAV, or as
// an MP3 that decodes to its length and tone), and the run must report the
// failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "mp3_check.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/slot_assignment.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }
std::string U(const std::string& sjis) { return ts::sjis::ToUtf8(sjis); }

using TempDir = ts::test::TempFolder;

// An encoder that answers from a script and records what it was given.
class ScriptedEncoder : public ts::RunEncoder {
 public:
  std::vector<bool> answers;  // in call order; true when it runs out
  std::vector<std::string> calls;
  std::vector<fs::path> targets;  // the destination each call was given
  ts::Encoded EncodeCodec(const ts::RunItem& item, const ts::RunSettings&, ts::ItemMessages&) override {
    return Answer("codec", item);
  }
  ts::Encoded EncodeLibrary(const ts::RunItem& item, const ts::RunSettings&, ts::ItemMessages&) override {
    return Answer("library", item);
  }

 private:
  ts::Encoded Answer(const std::string& path, const ts::RunItem& item) {
    calls.push_back(path + " " + std::to_string(item.row) + " " + U(item.rowText));
    targets.push_back(item.target);
    const std::size_t n = calls.size() - 1;
    const bool ok = n < answers.size() ? answers[n] : true;
    return {ok, ok};
  }
};

// Four tracks (or as many as asked) in two hours; every track has a
// recording in dir.
struct Fixture {
  TempDir dir;
  ts::TrackTable table;
  ts::RecordingRowVector rows;
  explicit Fixture(int tracks = 4) {
    table.TrackCount = tracks;
    table.HourStart = {0, tracks / 2};
    table.HourLabel = {"1", "2"};
    for (int t = 0; t < tracks; ++t) {
      ts::TrackEntry e;
      e.Title = "T" + std::to_string(t);
      e.Performer = "P";
      e.SourcePath = dir.path / ("rec" + std::to_string(t) + ".wav");
      std::ofstream(e.SourcePath) << "take " << t;
      table.Entries.push_back(e);
    }
    for (int r = 0; r < tracks; ++r) rows.Add(S("名前") + std::to_string(r) + ".wav", true);
  }
};

TEST(ConversionRun, ItemsAreTheCheckedRowsWithARecordingInListOrderFromTheHour) {
  Fixture f;
  f.table.Entries[3].SourcePath.clear();
  // Hour 2: rows show tracks 2, 3, 0, 1. Row 1 (track 3) has no recording,
  // row 3 (track 1) is unchecked.
  f.rows.SetChecked(3, false);
  const std::vector<ts::RunItem> items = ts::RunItems(f.table, 1, f.rows);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].row, 0);
  EXPECT_EQ(items[0].track, 2);
  EXPECT_EQ(items[1].row, 2);
  EXPECT_EQ(items[1].track, 0);
  EXPECT_EQ(items[1].source, f.dir.path / "rec0.wav");
  EXPECT_EQ(items[1].folder, f.dir.path / "");
  EXPECT_EQ(items[1].rowText, S("名前") + "2.wav");
  // The check the window makes first finds the checked row without one.
  EXPECT_EQ(ts::FirstCheckedRowWithoutRecording(f.table, 1, f.rows), std::optional<int>(1));
  f.rows.SetChecked(1, false);
  EXPECT_EQ(ts::FirstCheckedRowWithoutRecording(f.table, 1, f.rows), std::nullopt);
}

TEST(ConversionRun, TheFolderOfARecordingEndsWithTheSeparatorAndARootKeepsItsOwn) {
  EXPECT_EQ(ts::RecordingFolder("/rec/a/take1.wav").native(), "/rec/a/");
  EXPECT_EQ(ts::RecordingFolder("/take1.wav").native(), "/");
  ts::TrackTable table;
  table.Entries = {{S("曲"), S("歌手"), "/take1.wav", true}};
  table.TrackCount = 1;
  ts::RunItem item;
  item.source = "/take1.wav";
  item.folder = ts::RecordingFolder(item.source);
  item.rowText = S("歌手 - 曲.wav");
  ts::RunSettings rename;
  EXPECT_EQ(ts::TargetOf(item, table, rename).native(), "/歌手 - 曲.wav");
  ts::RunSettings library{true, ts::EncodePath::Library, false, {}};
  EXPECT_EQ(ts::TargetOf(item, table, library).native(), "/歌手 - 曲.mp3");
  item.target = ts::TargetOf(item, table, rename);
  EXPECT_EQ(ts::RenameFailedLine(item), "/take1.wav -> /歌手 - 曲.wav に失敗");
  // An encode failure names the row's name, then the recording it read and why.
  EXPECT_EQ(ts::EncodeFailedLine(item, "空のファイルです (0 バイト)"),
            "/歌手 - 曲.wav のエンコードに失敗 (録音 /take1.wav: 空のファイルです (0 バイト))");
  EXPECT_EQ(ts::RenameFailedLine(item, "同じ名前のファイルがあります"),
            "/take1.wav -> /歌手 - 曲.wav に失敗 (同じ名前のファイルがあります)");
}

// A rename the file system refuses says why in its log line, as the plan's
// refusals do; the recording stays where it was.
TEST(ConversionRun, AFailedRenameGivesItsReason) {
  struct Case {
    const char* name;
    std::string rowText;   // Shift-JIS
    bool takeThere;        // the recording exists
    bool nameTaken;        // a file of the row's name is there
    std::string reason;    // UTF-8; "<folder>" is the recording's folder
  };
  const std::string ls(300, 'L');
  const Case cases[] = {
      {"a name of 300 letters", ls + ".wav", true, false, "名前がファイルシステムには長すぎます"},
      {"a separator of 300 letters", S("歌手 ") + ls + S(" 曲.wav"), true, false, "名前がファイルシステムには長すぎます"},
      {"a name into a folder that is not there", "a/b.wav", true, false, "フォルダ <folder>a がありません"},
      {"a file of that name", S("歌手 - 曲.wav"), true, true, "同じ名前のファイルがあります"},
      {"the recording gone", S("歌手 - 曲.wav"), false, false, "録音ファイルがありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ts::RunItem item;
    item.source = dir.path / "take1.wav";
    item.folder = ts::RecordingFolder(item.source);
    item.rowText = c.rowText;
    item.target = item.folder / ts::NativeName(c.rowText);
    if (c.takeThere) {
      ASSERT_TRUE(ts::test::WriteBytes(item.source, "take 1"));
    }
    if (c.nameTaken) {
      ASSERT_TRUE(ts::test::WriteBytes(item.target, "someone else's"));
    }
    const ts::ItemOutcome outcome = ts::RenameItem(item);
    EXPECT_FALSE(outcome.ok);
    std::string reason = c.reason;
    if (const auto at = reason.find("<folder>"); at != std::string::npos)
      reason.replace(at, 8, (dir.path / "").string());
    EXPECT_EQ(outcome.logLine, (dir.path / "take1.wav").string() + " -> " + item.target.string() + " に失敗 (" +
                                   reason + ")");
    if (c.takeThere) {
      EXPECT_EQ(ts::test::ReadBytes(item.source), "take 1");
    }
    if (c.nameTaken) {
      EXPECT_EQ(ts::test::ReadBytes(item.target), "someone else's");
    }
  }
}

struct EncodeCase {
  const char* name;
  ts::EncodePath path;
  bool deleteSource;
  std::vector<bool> answers;
  std::vector<std::string> log;          // UTF-8
  std::vector<bool> recordingsLeft;      // per track
  bool ok;
};

class ConversionRunEncodes : public testing::TestWithParam<EncodeCase> {};

TEST_P(ConversionRunEncodes, UseTheChosenPathAndDeleteOnlyAfterSuccess) {
  const EncodeCase& c = GetParam();
  Fixture f;
  ScriptedEncoder encoder;
  encoder.answers = c.answers;
  const ts::RunSettings settings{true, c.path, c.deleteSource, {}};
  std::vector<fs::path> planned;
  for (const ts::RunItem& item : ts::PlanRun(f.table, 0, f.rows, settings)) planned.push_back(item.target);

  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, settings, encoder);
  // Every encode was given the output the plan named.
  EXPECT_EQ(encoder.targets, planned);

  const std::string path = c.path == ts::EncodePath::Codec ? "codec" : "library";
  EXPECT_EQ(encoder.calls, (std::vector<std::string>{path + " 0 名前0.wav", path + " 1 名前1.wav",
                                                      path + " 2 名前2.wav", path + " 3 名前3.wav"}));
  std::vector<std::string> log;
  for (const std::string& l : result.log) log.push_back(l);
  std::vector<std::string> expected;
  // "<dir>" in a case's line is the recordings' folder.
  for (std::string l : c.log) {
    if (const auto at = l.find("<dir>"); at != std::string::npos) l.replace(at, 5, (f.dir.path / "").native());
    expected.push_back(l.empty() ? l : (f.dir.path / "").native() + l);
  }
  if (c.ok) expected = {"変換は全て正常に終了しました"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(result.ok, c.ok);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(fs::exists(f.table.Entries[t].SourcePath), bool(c.recordingsLeft[t])) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Run, ConversionRunEncodes,
    testing::Values(
        EncodeCase{"codec_all_well_keeps_recordings", ts::EncodePath::Codec, false, {}, {}, {1, 1, 1, 1}, true},
        EncodeCase{"codec_all_well_deletes_recordings", ts::EncodePath::Codec, true, {}, {}, {0, 0, 0, 0}, true},
        EncodeCase{"codec_failures_are_logged_and_keep_their_recordings",
                   ts::EncodePath::Codec,
                   true,
                   {true, false, true, false},
                   {"名前1.wav のエンコードに失敗 (録音 <dir>rec1.wav)", "名前3.wav のエンコードに失敗 (録音 <dir>rec3.wav)"},
                   {0, 1, 0, 1},
                   false},
        EncodeCase{"library_failures_log_nothing_and_keep_their_recordings",
                   ts::EncodePath::Library,
                   true,
                   {false, true, true, false},
                   {},
                   {1, 0, 0, 1},
                   false},
        EncodeCase{"library_all_well_deletes_recordings", ts::EncodePath::Library, true, {}, {}, {0, 0, 0, 0}, true}),
    [](const testing::TestParamInfo<EncodeCase>& tc) { return std::string(tc.param.name); });

// What the run notes, in memory.
class NotedJournal : public ts::RunJournal {
 public:
  std::vector<std::string> notes;
  int Before(int item, ts::JournalActionKind kind, const fs::path& file, const fs::path& = {}) override {
    std::lock_guard lock(m_);
    notes.push_back("before " + std::to_string(item) + " " + std::to_string(static_cast<int>(kind)) + " " +
                    file.filename().string());
    return ++actions_;
  }
  void After(int action, bool done) override {
    std::lock_guard lock(m_);
    notes.push_back((done ? "done " : "failed ") + std::to_string(action));
  }

 private:
  std::mutex m_;
  int actions_ = 0;
};

// The encoders' jobs take the plan's target and the run's settings whole:
// nothing of the name is worked out again on the way.
TEST(ConversionRun, TheJobsOfAnItemWriteItsPlannedTargetWithTheRunsSettings) {
  ts::RunItem item;
  item.source = "/rec/take1.wav";
  item.folder = "/rec/";
  item.rowText = S("行の名前.wav");
  item.title = S("曲");
  item.performer = S("歌手");
  item.target = "/elsewhere/planned.mp3";
  ts::RunSettings settings{true, ts::EncodePath::Codec, false, {}};
  settings.format.wfx.nAvgBytesPerSec = 24000;
  settings.resample = true;
  settings.form = ts::Mp3Form::Id3Mp3;
  const ts::codec::EncodeJob codecJob = ts::CodecJobOf(item, settings);
  EXPECT_EQ(codecJob.recording, item.source);
  EXPECT_EQ(codecJob.destination, item.target);
  EXPECT_EQ(codecJob.title, item.title);
  EXPECT_EQ(codecJob.performer, item.performer);
  EXPECT_TRUE(codecJob.resample);
  EXPECT_EQ(codecJob.form, ts::Mp3Form::Id3Mp3);
  EXPECT_EQ(codecJob.format.wfx.nAvgBytesPerSec, 24000u);
  const ts::mp3lib::LibraryJob libraryJob = ts::LibraryJobOf(item, settings);
  EXPECT_EQ(libraryJob.source, item.source);
  EXPECT_EQ(libraryJob.destination, item.target);
  EXPECT_EQ(libraryJob.bitRate, 192);
  EXPECT_EQ(libraryJob.form, ts::Mp3Form::Id3Mp3);
}

TEST(ConversionRun, RenamesInTheRecordingsFolderAndRefusesASecondRowOfTheSameName) {
  Fixture f;
  f.rows.SetText(2, S("名前0.wav"));  // the same name as row 0: the second rename cannot be done
  ScriptedEncoder encoder;
  NotedJournal journal;
  ts::RunCallbacks callbacks;
  callbacks.journal = &journal;
  const ts::RunResult result =
      ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{}, encoder, ts::RunExecutor::OneWorker(), callbacks);

  EXPECT_TRUE(encoder.calls.empty());
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(result.log.size(), 1u);
  // Refused with its reason, as the plan shows it, and never tried.
  EXPECT_EQ(result.log[0], (f.dir.path / "rec2.wav").native() + " -> " + (f.dir.path / "名前0.wav").native() +
                                  " に失敗 (この変換で先に書き出すファイルと同じ名前です)");
  EXPECT_EQ(journal.notes, (std::vector<std::string>{"before 0 0 rec0.wav", "done 1", "before 1 0 rec1.wav", "done 2",
                                                     "before 3 0 rec3.wav", "done 3"}));
  std::ifstream first(f.dir.path / "名前0.wav");
  std::string text;
  std::getline(first, text);
  EXPECT_EQ(text, "take 0");
  EXPECT_TRUE(fs::exists(f.dir.path / "rec2.wav"));
  EXPECT_TRUE(fs::exists(f.dir.path / "名前3.wav"));
  // SourcePath keeps the old path.
  EXPECT_EQ(f.table.Entries[0].SourcePath, f.dir.path / "rec0.wav");
}

TEST(ConversionRun, AStopBeforeAnItemEndsTheRunWithoutTheSuccessLine) {
  Fixture f;
  ScriptedEncoder encoder;
  int asked = 0;
  ts::RunCallbacks callbacks;
  callbacks.shouldStop = [&] { return ++asked > 2; };
  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{true, ts::EncodePath::Library, false, {}},
                                                 encoder, ts::RunExecutor::OneWorker(), callbacks);
  EXPECT_EQ(encoder.calls.size(), 2u);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.log.empty());
}

}  // namespace

namespace {

// An encoder for several workers: it throws for one row, and can hold an
// item until another item's outcome has been reported.
class ThreadedEncoder : public ts::RunEncoder {
 public:
  int throwForRow = -1;
  int holdRow = -1;  // this item waits ...
  bool holdAllButFirst = false;  // ... or every item but row 0 does
  std::function<bool()> released;  // ... until this is true (10 s at most)
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::thread::id> threads;
  bool heldItemReleased = false;  // the held item went on because released() became true

  ts::Encoded EncodeCodec(const ts::RunItem& item, const ts::RunSettings&, ts::ItemMessages& messages) override {
    return Work(item, messages);
  }
  ts::Encoded EncodeLibrary(const ts::RunItem& item, const ts::RunSettings&, ts::ItemMessages& messages) override {
    return Work(item, messages);
  }
  void Notify() {
    std::lock_guard lock(m);
    cv.notify_all();
  }

 private:
  ts::Encoded Work(const ts::RunItem& item, ts::ItemMessages&) {
    {
      std::unique_lock lock(m);
      threads.push_back(std::this_thread::get_id());
      if (item.row == holdRow || (holdAllButFirst && item.row != 0)) heldItemReleased = cv.wait_for(lock, std::chrono::seconds(10), released);
    }
    if (item.row == throwForRow) throw std::runtime_error("the encoder broke down");
    return {true, true};
  }
};

}  // namespace

TEST(ConversionRun, AnExceptionInOneItemOnSeveralWorkersFailsThatItemOnly) {
  for (const ts::EncodePath path : {ts::EncodePath::Codec, ts::EncodePath::Library}) {
    Fixture f;
    ThreadedEncoder encoder;
    encoder.throwForRow = 1;
    std::vector<std::pair<int, ts::ItemOutcome>> reported;
    ts::RunCallbacks callbacks;
    callbacks.itemDone = [&](const ts::RunItem& item, const ts::ItemOutcome& o) { reported.emplace_back(item.row, o); };

    const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{true, path, true, {}}, encoder,
                                                   ts::RunExecutor::Workers(3), callbacks);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, std::vector<std::string>{(f.dir.path / "").native() + "名前1.wav のエンコードに失敗 (録音 " +
                                                   (f.dir.path / "rec1.wav").native() + ": the encoder broke down)"});
    ASSERT_EQ(reported.size(), 4u);
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(reported[r].first, r);
      EXPECT_EQ(reported[r].second.ok, r != 1) << r;
      // Only the failed item keeps its recording.
      EXPECT_EQ(fs::exists(f.table.Entries[r].SourcePath), r == 1) << r;
    }
    EXPECT_EQ(reported[1].second.messages, std::vector<std::string>{"the encoder broke down"});
  }
}

TEST(ConversionRun, AnEncoderThatThrowsHasItsWriteNotedAsFailed) {
  for (const ts::EncodePath path : {ts::EncodePath::Codec, ts::EncodePath::Library}) {
    Fixture f(2);
    ThreadedEncoder encoder;
    encoder.throwForRow = 0;
    NotedJournal journal;
    ts::RunCallbacks callbacks;
    callbacks.journal = &journal;
    const ts::RunSettings settings{true, path, true, {}};
    const std::vector<ts::RunItem> items = ts::PlanRun(f.table, 0, f.rows, settings);
    ASSERT_EQ(items.size(), 2u);
    const ts::RunResult result =
        ts::RunConversion(items, settings, encoder, ts::RunExecutor::OneWorker(), callbacks);
    EXPECT_FALSE(result.ok);
    // Without its outcome an undo would take the write for one a kill cut off.
    EXPECT_EQ(journal.notes, (std::vector<std::string>{"before 0 1 " + items[0].target.filename().string(), "failed 1",
                                                       "before 1 1 " + items[1].target.filename().string(), "done 2",
                                                       "before 1 2 rec1.wav", "done 3"}));
  }
}

TEST(ConversionRun, SeveralWorkersReportEachItemInRowOrderAsSoonAsThoseBeforeItAreDone) {
  Fixture f;
  ThreadedEncoder encoder;
  // The last item cannot end before the first one has been reported: a run
  // that reported only at its end would wait for ever (here: 10 s).
  std::atomic<bool> firstReported{false};
  encoder.holdRow = 3;
  encoder.released = [&] { return firstReported.load(); };
  std::vector<int> order;
  ts::RunCallbacks callbacks;
  callbacks.itemDone = [&](const ts::RunItem& item, const ts::ItemOutcome&) {
    order.push_back(item.row);
    if (item.row == 0) {
      firstReported = true;
      encoder.Notify();
    }
  };

  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{true, ts::EncodePath::Codec, false, {}},
                                                 encoder, ts::RunExecutor::Workers(3), callbacks);

  EXPECT_TRUE(encoder.heldItemReleased);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  // The items ran on worker threads, not on the calling thread.
  for (const std::thread::id id : encoder.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(ConversionRun, AStopOnSeveralWorkersReportsWhatWasDoneInRowOrderWithoutTheSuccessLine) {
  Fixture f(8);
  ThreadedEncoder encoder;
  // Every item but the first waits until the stop is asked, so the stop
  // comes while items are under way. How many more start before the workers
  // see it depends on the threads; what is reported does not.
  std::atomic<bool> stopAsked{false};
  encoder.holdAllButFirst = true;
  encoder.released = [&] { return stopAsked.load(); };
  std::vector<int> reported;
  ts::RunCallbacks callbacks;
  callbacks.itemDone = [&](const ts::RunItem& item, const ts::ItemOutcome&) { reported.push_back(item.row); };
  callbacks.shouldStop = [&] {
    if (reported.empty()) return false;
    stopAsked = true;
    encoder.Notify();
    return true;
  };

  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{true, ts::EncodePath::Codec, true, {}},
                                                 encoder, ts::RunExecutor::Workers(2), callbacks);

  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.log.empty());
  // Every item that started ended and was reported, in row order, and only
  // those lost their recordings.
  const std::size_t started = encoder.threads.size();
  EXPECT_GE(started, 1u);
  std::vector<int> expected;
  for (int r = 0; r < static_cast<int>(started); ++r) expected.push_back(r);
  EXPECT_EQ(reported, expected);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(fs::exists(f.table.Entries[r].SourcePath), r >= static_cast<int>(started)) << r;
}

namespace {

// One hour of four tracks; the third plays the first one's song again.
ts::TrackTable RepeatingHour() {
  ts::TrackTable table;
  const char* songs[][2] = {{"Sign", "Mr.Children"}, {"木", "歌手B"}, {"Sign", "Mr.Children"}, {"月", "歌手C"}};
  for (const auto& song : songs) {
    ts::TrackEntry e;
    e.Title = S(song[0]);
    e.Performer = S(song[1]);
    table.Entries.push_back(e);
  }
  table.TrackCount = 4;
  return table;
}

struct Recording {
  std::string name;  // file name in the folder
  double seconds;
  double tone;
};

// Where a recording's audio is after the run, or why it is gone.
std::string FindAudio(const fs::path& dir, const Recording& r, const std::string& originalBytes) {
  if (fs::exists(dir / r.name) && ts::test::ReadBytes(dir / r.name) == originalBytes) return "kept";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".mp3") continue;
    const ts::test::Decoded d = ts::test::DecodeWithMpg123(ts::test::ReadRmp3(ts::test::ReadBytes(e.path())).data, dir.parent_path());
    if (d.ok && std::abs(d.seconds - r.seconds) < 0.1 && d.ToneShare(r.tone) > 0.8) return "encoded";
  }
  return "lost";
}

struct ClaimCase {
  const char* name;
  std::vector<std::string> recordings;  // dropped on rows 0, 1 ... in this order
  std::vector<std::string> otherFiles;  // there before the run, not recordings
  std::vector<int> refusedRows;         // rows that must not be encoded
};

class RunClaims : public testing::TestWithParam<std::tuple<ClaimCase, ts::EncodePath, unsigned>> {};

TEST_P(RunClaims, NoOutputReplacesAnotherOutputOrARecordingOfTheRun) {
  const auto& [c, path, workers] = GetParam();
  TempDir tmp;
  const fs::path dir = tmp.path / "録音";
  fs::create_directories(dir);
  ts::TrackTable table = RepeatingHour();
  ts::NameRule rule;
  ts::RecordingRowVector rows;
  ts::RebuildRecordingList(table, 0, rule, rows);

  std::vector<Recording> recordings;
  std::vector<std::string> bytes;
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < c.recordings.size(); ++i) {
    ts::test::WavSpec spec;
    spec.seconds = 0.4 + 0.2 * static_cast<double>(i);
    spec.frequency = 300.0 + 150.0 * static_cast<double>(i);
    recordings.push_back({c.recordings[i], spec.seconds, spec.frequency});
    bytes.push_back(ts::test::WavBytes(spec));
    ASSERT_TRUE(ts::test::WriteBytes(dir / c.recordings[i], bytes.back()));
    files.push_back(dir / c.recordings[i]);
  }
  for (const std::string& other : c.otherFiles) ASSERT_TRUE(ts::test::WriteBytes(dir / other, "an old file"));
  ASSERT_EQ(ts::AssignDroppedFiles(table, 0, rows, files, rule), static_cast<int>(files.size()));
  for (int r = static_cast<int>(files.size()); r < rows.Count(); ++r) rows.SetChecked(r, false);

  const ts::RunSettings settings{true, path, true, rule};
  ts::PlainRunEncoder encoder(ts::mp3lib::LameLibrary::Load());
  const ts::RunResult result =
      ts::RunConversion(table, 0, rows, settings, encoder, ts::RunExecutor::Workers(workers));

  for (std::size_t i = 0; i < recordings.size(); ++i)
    EXPECT_NE(FindAudio(dir, recordings[i], bytes[i]), "lost") << recordings[i].name;
  for (const int row : c.refusedRows) {
    // The refused item was not encoded: its recording is there as it was.
    EXPECT_EQ(ts::test::ReadBytes(dir / recordings[row].name), bytes[row]) << row;
    // One log line names it.
    int naming = 0;
    for (const std::string& line : result.log)
      naming += line.find((dir / recordings[row].name).native()) != std::string::npos;
    EXPECT_EQ(naming, 1) << row;
  }
  EXPECT_EQ(result.ok, c.refusedRows.empty());
  if (c.refusedRows.empty()) {
    EXPECT_EQ(result.log, std::vector<std::string>{ts::RunSucceededLine()});
    for (const std::string& other : c.otherFiles) EXPECT_NE(ts::test::ReadBytes(dir / other), "an old file");
  }
}

const ClaimCase kCases[] = {
    // Rows 0 and 2 compose «Mr.Children - Sign»: the second is not encoded.
    {"a_repeated_song", {"rec1.wav", "rec2.wav", "rec3.wav", "rec4.wav"}, {}, {2}},
    // Row 1's recording has the name row 0's output would take.
    {"a_recording_named_like_an_earlier_output", {"rec1.wav", "Mr.Children - Sign.mp3"}, {}, {0}},
    // Row 1's output would take row 0's recording's name.
    {"an_output_named_like_an_earlier_recording", {"歌手B - 木.mp3", "rec2.wav"}, {}, {1}},
    // The recording is named like its own output: encoding it would write
    // over it and then delete it.
    {"a_recording_named_like_its_own_output", {"Mr.Children - Sign.mp3"}, {}, {0}},
    // An output from an earlier run is replaced as ever.
    {"an_old_output_is_encoded_again", {"rec1.wav", "rec2.wav"}, {"Mr.Children - Sign.mp3"}, {}},
};

INSTANTIATE_TEST_SUITE_P(
    Run, RunClaims,
    testing::Combine(testing::ValuesIn(kCases), testing::Values(ts::EncodePath::Codec, ts::EncodePath::Library),
                     testing::Values(1u, 2u, 3u)),
    [](const auto& tc) {
      return std::string(std::get<0>(tc.param).name) +
             (std::get<1>(tc.param) == ts::EncodePath::Codec ? "_codec_" : "_library_") +
             std::to_string(std::get<2>(tc.param)) + "_workers";
    });

TEST(RunClaims, ARepeatedSongIsClaimedInRowOrderBeforeAnythingRuns) {
  ts::TrackTable table = RepeatingHour();
  ts::NameRule rule;
  ts::RecordingRowVector rows;
  ts::RebuildRecordingList(table, 0, rule, rows);
  for (int t = 0; t < 4; ++t) table.Entries[t].SourcePath = "/rec/take" + std::to_string(t) + ".wav";

  for (const ts::EncodePath path : {ts::EncodePath::Codec, ts::EncodePath::Library}) {
    const std::vector<ts::RunItem> items = ts::PlanRun(table, 0, rows, ts::RunSettings{true, path, true, rule});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].target.native(), "/rec/Mr.Children - Sign.mp3");
    EXPECT_EQ(items[2].target.native(), "/rec/Mr.Children - Sign.mp3");
    EXPECT_EQ(items[0].refusal, "");
    EXPECT_EQ(items[2].refusal,
              "/rec/take2.wav -> /rec/Mr.Children - Sign.mp3 に失敗 (この変換で先に書き出すファイルと同じ名前です)");
  }
  // Renames claim their names too: the second «Sign» is refused in the plan
  // (the dry run shows it) rather than failing without a reason.
  const std::vector<ts::RunItem> renames =
      ts::PlanRun(table, 0, rows, ts::RunSettings{false, ts::EncodePath::Codec, false, rule});
  ASSERT_EQ(renames.size(), 4u);
  for (const int r : {0, 1, 3}) EXPECT_EQ(renames[r].refusal, "") << r;
  EXPECT_EQ(renames[2].refusal,
            "/rec/take2.wav -> /rec/Mr.Children - Sign.wav に失敗 (この変換で先に書き出すファイルと同じ名前です)");
}

}  // namespace
