// The conversion run's core over rows in memory: which rows take part, how
// the two encoders and the delete setting are used, what is logged, and a
// run asked to stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/sjis.h"
#include "recordings/conversion_run.h"

namespace fs = std::filesystem;

namespace {

// Row texts and log lines are Shift-JIS while the literals here are UTF-8, so S converts what goes
// in and U what comes out.
std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }
std::string U(const std::string& sjis) { return ts::sjis::ToUtf8(sjis); }

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("ts_run_" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// An encoder that answers from a script and records what it was given.
class ScriptedEncoder : public ts::RunEncoder {
 public:
  std::vector<bool> answers;  // in call order; true when it runs out
  std::vector<std::string> calls;
  // Neither override writes a file; the tests see only the calls and how the run reacts to the
  // answers.
  bool EncodeCodec(const ts::RunItem& item) override { return Answer("codec", item); }
  bool EncodeLibrary(const ts::RunItem& item) override { return Answer("library", item); }

 private:
  bool Answer(const std::string& path, const ts::RunItem& item) {
    calls.push_back(path + " " + std::to_string(item.row) + " " + U(item.rowText));
    // The call has just been added, so its index is the size less one: the first call reads
    // answers[0].
    const std::size_t n = calls.size() - 1;
    return n < answers.size() ? answers[n] : true;
  }
};

// Four tracks in two hours; every track has a recording in dir.
struct Fixture {
  // Declared first, so it exists before the constructor writes recordings into it and is removed
  // after the other members are gone.
  TempDir dir;
  ts::TrackTable table;
  ts::RecordingRowVector rows;
  Fixture() {
    table.TrackCount = 4;
    // Hour index 0 starts at track 0 and index 1 at track 2. The tests pass the index, not the
    // label.
    table.HourStart = {0, 2};
    table.HourLabel = {"1", "2"};
    for (int t = 0; t < 4; ++t) {
      ts::TrackEntry e;
      e.Title = "T" + std::to_string(t);
      e.Performer = "P";
      e.SourcePath = dir.path / ("rec" + std::to_string(t) + ".wav");
      // Each file says which track it belongs to, so a test can tell whose recording ended up
      // under a name. The temporary stream closes the file at the end of the statement.
      std::ofstream(e.SourcePath) << "take " << t;
      table.Entries.push_back(e);
    }
    for (int r = 0; r < 4; ++r) rows.Add(S("名前") + std::to_string(r) + ".wav", true);
  }
};

TEST(ConversionRun, ItemsAreTheCheckedRowsWithARecordingInListOrderFromTheHour) {
  Fixture f;
  f.table.Entries[3].SourcePath.clear();
  // Hour 2: rows show tracks 2, 3, 0, 1. Row 1 (track 3) has no recording,
  // row 3 (track 1) is unchecked.
  f.rows.SetChecked(3, false);
  // Row r shows track (2 + r) % 4, going round past the last track, so row 2 shows track 0.
  const std::vector<ts::RunItem> items = ts::RunItems(f.table, 1, f.rows);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].row, 0);
  EXPECT_EQ(items[0].track, 2);
  EXPECT_EQ(items[1].row, 2);
  EXPECT_EQ(items[1].track, 0);
  EXPECT_EQ(items[1].source, f.dir.path / "rec0.wav");
  // Appending an empty name adds the closing separator, and paths with and without it do not
  // compare equal.
  EXPECT_EQ(items[1].folder, f.dir.path / "");
  EXPECT_EQ(items[1].rowText, S("名前") + "2.wav");
  // The check the window makes first finds the checked row without one.
  EXPECT_EQ(ts::FirstCheckedRowWithoutRecording(f.table, 1, f.rows), std::optional<int>(1));
  f.rows.SetChecked(1, false);
  // Row 1 still lacks a recording but is no longer checked, so it is not reported.
  EXPECT_EQ(ts::FirstCheckedRowWithoutRecording(f.table, 1, f.rows), std::nullopt);
}

TEST(ConversionRun, TheFolderOfARecordingEndsWithTheSeparatorAndARootKeepsItsOwn) {
  EXPECT_EQ(ts::RecordingFolder("/rec/a/take1.wav").native(), "/rec/a/");
  EXPECT_EQ(ts::RecordingFolder("/take1.wav").native(), "/");
  ts::RunItem item;
  // In the root folder the separator is already there, so the targets must not come out with two
  // slashes.
  item.source = "/take1.wav";
  item.folder = ts::RecordingFolder(item.source);
  item.rowText = S("歌手 - 曲.wav");
  EXPECT_EQ(ts::RenameTarget(item).native(), "/歌手 - 曲.wav");
  // The library encoder's target takes the row's name with .mp3 in place of .wav.
  EXPECT_EQ(ts::LibraryTarget(item).native(), "/歌手 - 曲.mp3");
  EXPECT_EQ(U(ts::RenameFailedLine(item)), "/take1.wav -> /歌手 - 曲.wav に失敗");
  // This line names the file after the row's text, not after the recording it was made from.
  EXPECT_EQ(U(ts::EncodeFailedLine(item)), "/歌手 - 曲.wav のエンコードに失敗");
}

struct EncodeCase {
  const char* name;
  ts::EncodePath path;
  bool deleteSource;
  // One answer per row in list order; an empty list means every encode succeeds.
  std::vector<bool> answers;
  // Written without the folder, which the test puts in front. When ok is true this list is ignored
  // and the success line is expected instead.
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
  // The leading true turns encoding on; with a default RunSettings the run renames and does not
  // call the encoder.
  const ts::RunSettings settings{true, c.path, c.deleteSource};

  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, settings, encoder);

  const std::string path = c.path == ts::EncodePath::Codec ? "codec" : "library";
  // All four rows are expected in every case, so a failed item must not end the run.
  EXPECT_EQ(encoder.calls, (std::vector<std::string>{path + " 0 名前0.wav", path + " 1 名前1.wav",
                                                      path + " 2 名前2.wav", path + " 3 名前3.wav"}));
  std::vector<std::string> log;
  for (const std::string& l : result.log) log.push_back(U(l));
  std::vector<std::string> expected;
  for (const std::string& l : c.log) expected.push_back(l.empty() ? l : (f.dir.path / "").native() + l);
  if (c.ok) expected = {"変換は全て正常に終了しました"};
  EXPECT_EQ(log, expected);
  // A failure of the library encoder adds no log line, so ok is the only sign of it in the result.
  EXPECT_EQ(result.ok, c.ok);
  // With hour index 0, row r shows track r, so the answer for a row decides about the recording
  // with the same number. A recording goes only if deleting is on and its encode succeeded.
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
                   {"名前1.wav のエンコードに失敗", "名前3.wav のエンコードに失敗"},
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

TEST(ConversionRun, RenamesInTheRecordingsFolderAndLogsARefusal) {
  Fixture f;
  f.rows.SetText(2, S("名前0.wav"));  // the same name as row 0: the second rename must fail
  ScriptedEncoder encoder;
  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{}, encoder);

  EXPECT_TRUE(encoder.calls.empty());
  EXPECT_FALSE(result.ok);
  // Renames that work are not logged; only the refused one appears.
  ASSERT_EQ(result.log.size(), 1u);
  EXPECT_EQ(U(result.log[0]), (f.dir.path / "rec2.wav").native() + " -> " + (f.dir.path / "名前0.wav").native() +
                                  " に失敗");
  // Row 0 was renamed first and must keep its name: the refused rename of row 2 may not replace
  // its content.
  std::ifstream first(f.dir.path / "名前0.wav");
  std::string text;
  std::getline(first, text);
  EXPECT_EQ(text, "take 0");
  EXPECT_TRUE(fs::exists(f.dir.path / "rec2.wav"));
  // Row 3 comes after the refusal, so this shows that the run went on.
  EXPECT_TRUE(fs::exists(f.dir.path / "名前3.wav"));
  // SourcePath keeps the old path.
  EXPECT_EQ(f.table.Entries[0].SourcePath, f.dir.path / "rec0.wav");
}

TEST(ConversionRun, AStopBeforeAnItemEndsTheRunWithoutTheSuccessLine) {
  Fixture f;
  ScriptedEncoder encoder;
  int asked = 0;
  // The stop is asked for before each item. The counter gives 1 and 2 for the first two, which are
  // encoded, and 3 before the third, which ends the run.
  const ts::RunResult result = ts::RunConversion(f.table, 0, f.rows, ts::RunSettings{true, ts::EncodePath::Library, false},
                                                 encoder, [&] { return ++asked > 2; });
  EXPECT_EQ(encoder.calls.size(), 2u);
  EXPECT_TRUE(result.stopped);
  // Nothing failed, yet the line saying that all went well must not appear, because two rows were
  // left undone.
  EXPECT_TRUE(result.log.empty());
}

}  // namespace
