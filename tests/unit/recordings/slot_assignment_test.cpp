#include "recordings/slot_assignment.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "test_files.h"
#include "track_fixtures.h"

namespace ts {
namespace {

using ts::testing::MakeTable;

// ---------------------------------------------------------------- dropped files

struct AssignCase {
  const char* what;
  std::vector<int> hourStarts;
  int hour;
  std::vector<int> uncheckedRows;
  std::vector<int> filledRows;       // rows whose track has a recording "old" already
  std::vector<int> drops;            // files per drop; files are named f0, f1, ... across drops
  std::vector<int> expectedPlaced;   // per drop
  std::vector<std::string> byTrack;  // SourcePath of tracks 0..9 afterwards ("" = none)
};

class AssignDroppedFilesTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(AssignDroppedFilesTest, PlacesFilesOnFreeCheckedRows) {
  const AssignCase& c = GetParam();
  TrackTable table = MakeTable(10, c.hourStarts);
  RecordingRowVector rows;
  RebuildRecordingList(table, c.hour, NameRule{}, rows);
  for (int r : c.uncheckedRows) rows.SetChecked(r, false);
  for (int r : c.filledRows) table.Entries[TrackOfRow(table, c.hour, r)].SourcePath = "old";

  int next = 0;
  for (std::size_t d = 0; d < c.drops.size(); ++d) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < c.drops[d]; ++i) files.push_back("f" + std::to_string(next++));
    EXPECT_EQ(AssignDroppedFiles(table, c.hour, rows, files, NameRule{}), c.expectedPlaced[d])
        << c.what << ", drop " << d;
  }
  for (int t = 0; t < 10; ++t)
    EXPECT_EQ(table.Entries[t].SourcePath.native(), c.byTrack[t]) << c.what << ", track " << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssignDroppedFilesTest,
    ::testing::Values(
        AssignCase{"unchecked row skipped", {0}, 0, {1}, {}, {3}, {3},
                   {"f0", "", "f1", "f2", "", "", "", "", "", ""}},
        AssignCase{"unchecked and filled rows skipped", {0}, 0, {1}, {2}, {3}, {3},
                   {"f0", "", "old", "f1", "f2", "", "", "", "", ""}},
        AssignCase{"a second drop fills on", {0}, 0, {}, {}, {5, 3}, {5, 3},
                   {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "", ""}},
        AssignCase{"more files than free rows", {0}, 0, {0, 9}, {4}, {9}, {7},
                   {"", "f0", "f1", "f2", "old", "f3", "f4", "f5", "f6", ""}},
        AssignCase{"a full list places nothing", {0}, 0, {}, {}, {10, 2}, {10, 0},
                   {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}},
        // Hour 3 of 5 begins at track 4; after track 9 placement wraps to track 0.
        AssignCase{"hour 3 of 5 wraps to track 0", {0, 2, 4, 6, 8}, 2, {}, {}, {8}, {8},
                   {"f6", "f7", "", "", "f0", "f1", "f2", "f3", "f4", "f5"}},
        // Row 6 is track 0 from hour 3 on; unchecking it passes the wrap over it.
        AssignCase{"wrap skips an unchecked row", {0, 2, 4, 6, 8}, 2, {6}, {}, {8}, {8},
                   {"", "f6", "f7", "", "f0", "f1", "f2", "f3", "f4", "f5"}}),
    ts::testing::CaseName());

TEST(AssignDroppedFiles, AutomaticExtensionReplacesTheRowsExtensionOnly) {
  TrackTable table = MakeTable(3);
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  rows.SetText(1, "My name.wav");
  AssignDroppedFiles(table, 0, rows, {"/r/a.WAV", "/r.d/noext"}, NameRule{});
  EXPECT_EQ(rows.Text(0), "P0 - T0.WAV");
  EXPECT_EQ(rows.Text(1), "My name");  // the edited name keeps its stem
  EXPECT_EQ(rows.Text(2), "P2 - T2.wav");

  NameRule noAuto;
  noAuto.autoExt = false;
  AssignDroppedFiles(table, 0, rows, {"/r/c.flac"}, noAuto);
  EXPECT_EQ(rows.Text(2), "P2 - T2.wav");
  EXPECT_EQ(table.Entries[2].SourcePath, "/r/c.flac");
}

TEST(AssignDroppedFiles, ListEmptiedByClearPlacesNothing) {
  TrackTable table = MakeTable(3);
  RecordingRowVector rows;  // Clear leaves the table but no rows
  EXPECT_EQ(AssignDroppedFiles(table, 0, rows, {"/r/a.wav"}, NameRule{}), 0);
  EXPECT_TRUE(table.Entries[0].SourcePath.empty());
}

TEST(AssignDroppedFiles, ChangingTheHourKeepsRecordingsOnTheirTracks) {
  TrackTable table = MakeTable(4, {0, 2});
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  AssignDroppedFiles(table, 0, rows, {"/r/a.mp3"}, NameRule{});
  RebuildRecordingList(table, 1, NameRule{}, rows);
  EXPECT_EQ(rows.Text(2), "P0 - T0.mp3");  // track 0 now shows after the wrap
  EXPECT_EQ(AssignDroppedFiles(table, 1, rows, {"/r/b.wav"}, NameRule{}), 1);
  EXPECT_EQ(table.Entries[2].SourcePath, "/r/b.wav");
}

// ------------------------------------------------------------ numbered series

// A temporary folder of recordings with chosen local modification times.
class RecordingFolder {
 public:
  const std::filesystem::path& dir() const { return dir_; }

  // Writes name, last modified on 2024-06-12 + dayOffset at hh:mm local time.
  std::filesystem::path Write(const std::string& name, int dayOffset, int hh, int mm) const {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p) << "RIFF";
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 12 + dayOffset;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    return p;
  }

 private:
  ts::test::TempFolder folder_{"titlesmith-rec-"};
  std::filesystem::path dir_ = folder_.path;
};

struct RecFile {
  std::string name;
  int day, hh, mm;
};

// rec<first>..rec<last> (three-digit numbers) one minute apart from hh:mm on.
std::vector<RecFile> Series(int first, int last, int day, int hh, int mm) {
  std::vector<RecFile> files;
  for (int n = first; n <= last; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "rec%03d.wav", n);
    files.push_back({name, day, hh, mm + (n - first)});
  }
  return files;
}

std::vector<RecFile> Join(std::initializer_list<std::vector<RecFile>> parts) {
  std::vector<RecFile> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// rows first..last get consecutive numbers from number on.
void Fill(std::vector<std::string>& out, int first, int last, int number) {
  for (int r = first; r <= last; ++r, ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "rec%03d.wav", number);
    out[static_cast<std::size_t>(r)] = name;
  }
}

struct DetectCase {
  const char* what;
  int trackCount;
  std::vector<int> hourStarts;
  int hour;
  std::vector<RecFile> files;
  std::string dropped;
  std::vector<std::string> byRow;  // recording of each row afterwards; "" = unchecked, none
};

class DetectNumberedRecordingsTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectNumberedRecordingsTest, FindsTheSeries) {
  const DetectCase& c = GetParam();
  RecordingFolder folder;
  for (const RecFile& f : c.files) folder.Write(f.name, f.day, f.hh, f.mm);
  TrackTable table = MakeTable(c.trackCount, c.hourStarts);
  RecordingRowVector rows;
  RebuildRecordingList(table, c.hour, NameRule{}, rows);

  int expectedFilled = 0;
  for (const std::string& f : c.byRow) expectedFilled += f.empty() ? 0 : 1;
  EXPECT_EQ(DetectNumberedRecordings(table, c.hour, rows, folder.dir() / c.dropped, NameRule{}),
            expectedFilled)
      << c.what;
  ASSERT_EQ(rows.Count(), static_cast<int>(c.byRow.size()));
  for (int r = 0; r < rows.Count(); ++r) {
    const std::filesystem::path& got = table.Entries[TrackOfRow(table, c.hour, r)].SourcePath;
    if (c.byRow[r].empty()) {
      EXPECT_FALSE(rows.Checked(r)) << c.what << ", row " << r;
      EXPECT_TRUE(got.empty()) << c.what << ", row " << r << " got " << got;
    } else {
      EXPECT_TRUE(rows.Checked(r)) << c.what << ", row " << r;
      EXPECT_EQ(got, folder.dir() / c.byRow[r]) << c.what << ", row " << r;
    }
  }
}

std::vector<std::string> Rows(int count, std::initializer_list<std::tuple<int, int, int>> fills) {
  std::vector<std::string> out(static_cast<std::size_t>(count));
  for (auto [first, last, number] : fills) Fill(out, first, last, number);
  return out;
}

std::vector<std::string> Names(std::initializer_list<std::string> names) { return names; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectNumberedRecordingsTest,
    ::testing::Values(
        DetectCase{"a missing number unchecks its row", 12, {0}, 0,
                   Join({Series(1, 4, 0, 10, 0), Series(6, 12, 0, 10, 10)}), "rec001.wav",
                   Rows(12, {{0, 3, 1}, {5, 11, 6}})},
        DetectCase{"dropping a later file starts the series there", 4, {0}, 0,
                   Series(1, 12, 0, 10, 0), "rec005.wav", Rows(4, {{0, 3, 5}})},
        DetectCase{"a name without three digits searches from 000", 3, {0}, 0,
                   {{"rec1.wav", 0, 9, 0}, {"r000.wav", 0, 9, 1}, {"r001.wav", 0, 9, 2},
                    {"r002.wav", 0, 9, 3}},
                   "rec1.wav", Names({"r000.wav", "r001.wav", "r002.wav"})},
        DetectCase{"999 is followed by 1000", 4, {0}, 0,
                   {{"rec998.wav", 0, 9, 0}, {"rec999.wav", 0, 9, 1}, {"rec1000.wav", 0, 9, 2},
                    {"rec1001.wav", 0, 9, 3}},
                   "rec998.wav",
                   Names({"rec998.wav", "rec999.wav", "rec1000.wav", "rec1001.wav"})},
        DetectCase{"a short base name is its number", 2, {0}, 0,
                   {{"7.wav", 0, 9, 0}, {"007.wav", 0, 9, 1}, {"008.wav", 0, 9, 2}}, "7.wav",
                   Names({"007.wav", "008.wav"})},
        // 13:50 start, the next hour's first track is row 15: rec016 (13:58)
        // is surplus, row 15 gets rec017 (14:03) and row 16 rec018.
        DetectCase{"a surplus file at the hour boundary is skipped", 30, {0, 15}, 0,
                   Join({Series(1, 15, 0, 13, 40), {{"rec016.wav", 0, 13, 58}},
                         Series(17, 31, 0, 14, 3)}),
                   "rec001.wav", Rows(30, {{0, 14, 1}, {15, 29, 17}})},
        DetectCase{"the boundary is found after the wrap to track 0", 30, {0, 15}, 1,
                   Join({Series(1, 15, 0, 13, 40), {{"rec016.wav", 0, 13, 58}},
                         Series(17, 31, 0, 14, 3)}),
                   "rec001.wav", Rows(30, {{0, 14, 1}, {15, 29, 17}})},
        DetectCase{"files past the end of the series uncheck their rows", 30, {0, 15}, 0,
                   Join({Series(1, 15, 0, 13, 40), {{"rec016.wav", 0, 13, 58}},
                         Series(17, 20, 0, 14, 3)}),
                   "rec001.wav", Rows(30, {{0, 14, 1}, {15, 18, 17}})},
        // Started at 23:40: after midnight the next day's 00:xx files come
        // 1 hour after the start, not 23 hours before it.
        DetectCase{"recordings past midnight stay in step", 30, {0, 15}, 0,
                   Join({Series(1, 15, 0, 23, 40), {{"rec016.wav", 0, 23, 58}},
                         Series(17, 31, 1, 0, 3)}),
                   "rec001.wav", Rows(30, {{0, 14, 1}, {15, 29, 17}})},
        // Three hours of 5 tracks; the first track of hour 2 has no recording.
        // Hour 3 must still be recognised: rec011 (14:59) is surplus there.
        DetectCase{"a missing file at an hour's first track keeps later hours in step", 15,
                   {0, 5, 10}, 0,
                   Join({Series(1, 5, 0, 13, 40), Series(7, 10, 0, 14, 5),
                         {{"rec011.wav", 0, 14, 59}}, Series(12, 16, 0, 15, 2)}),
                   "rec001.wav", Rows(15, {{0, 4, 1}, {6, 9, 7}, {10, 14, 12}})},
        // Four hours; hour 2 has a heading but no tracks, so hours 2 and 3
        // both begin at track 5. Both boundaries are passed at row 5: the
        // 14:xx recordings (rec006-rec008) are surplus, row 5 gets rec009
        // (15:02), and hour 4 is still found at row 10, where rec014 (15:59)
        // is surplus.
        DetectCase{"hours that share their first track are passed at once", 15,
                   {0, 5, 5, 10}, 0,
                   Join({Series(1, 5, 0, 13, 40), Series(6, 8, 0, 14, 10),
                         Series(9, 13, 0, 15, 2), {{"rec014.wav", 0, 15, 59}},
                         Series(15, 19, 0, 16, 2)}),
                   "rec001.wav", Rows(15, {{0, 4, 1}, {5, 9, 9}, {10, 14, 15}})},
        // The same guide with the empty hour 2 chosen: it shares its first
        // track with hour 3, so row 0 already passes hour 3's boundary and
        // the 14:xx recordings are surplus; hour 4 follows at row 5 and the
        // wrap to hour 1 at row 10.
        DetectCase{"an empty chosen hour passes the hour it shares at row 0", 15,
                   {0, 5, 5, 10}, 1,
                   Join({Series(1, 3, 0, 14, 10), Series(4, 8, 0, 15, 2), Series(9, 13, 0, 16, 2),
                         Series(14, 18, 0, 17, 2)}),
                   "rec001.wav", Rows(15, {{0, 4, 4}, {5, 9, 9}, {10, 14, 14}})}),
    ts::testing::CaseName());

TEST(DetectNumberedRecordings, MissingRowsKeepEarlierRecordingsAndRowsAreNeverChecked) {
  RecordingFolder folder;
  for (const RecFile& f : Join({Series(1, 2, 0, 10, 0), Series(4, 5, 0, 10, 5)}))
    folder.Write(f.name, f.day, f.hh, f.mm);
  TrackTable table = MakeTable(4);
  NameRule rule;
  rule.extension = ".mp3";
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, rule, rows);
  table.Entries[2].SourcePath = "/elsewhere/kept.wav";
  table.Entries[3].SourcePath = "/elsewhere/replaced.wav";
  rows.SetChecked(3, false);

  EXPECT_EQ(DetectNumberedRecordings(table, 0, rows, folder.dir() / "rec001.wav", rule), 3);
  EXPECT_FALSE(rows.Checked(2));
  EXPECT_EQ(table.Entries[2].SourcePath, "/elsewhere/kept.wav");
  EXPECT_FALSE(rows.Checked(3));  // found, but stays unchecked
  EXPECT_EQ(table.Entries[3].SourcePath, folder.dir() / "rec004.wav");
  // The filled rows take the dropped file's extension; the missing one keeps its own.
  EXPECT_EQ(rows.Text(0), "P0 - T0.wav");
  EXPECT_EQ(rows.Text(2), "P2 - T2.mp3");
  EXPECT_EQ(rows.Text(3), "P3 - T3.wav");
}

TEST(DetectNumberedRecordings, ADroppedFileThatIsGoneChangesNothing) {
  RecordingFolder folder;
  folder.Write("rec002.wav", 0, 10, 0);
  TrackTable table = MakeTable(3);
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  EXPECT_EQ(DetectNumberedRecordings(table, 0, rows, folder.dir() / "rec001.wav", NameRule{}), 0);
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(rows.Checked(r));
    EXPECT_TRUE(table.Entries[r].SourcePath.empty());
  }
}

TEST(DetectNumberedRecordings, NoGuideFindsNothing) {
  RecordingFolder folder;
  folder.Write("rec001.wav", 0, 10, 0);
  TrackTable table = MakeTable(0);
  RecordingRowVector rows;
  EXPECT_EQ(DetectNumberedRecordings(table, 0, rows, folder.dir() / "rec001.wav", NameRule{}), 0);
}

TEST(HoursSince, CountsWholeHoursFromTheStartOfTheFirstRecordingsLocalHour) {
  RecordingFolder folder;
  const auto start = LocalHourStart(folder.Write("first.wav", 0, 13, 50));
  ASSERT_TRUE(start);
  std::tm local{};
  ASSERT_TRUE(::localtime_r(&*start, &local));
  // The local hour (the tests run at UTC+9), not the UTC one.
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_min, 0);
  EXPECT_EQ(local.tm_sec, 0);

  EXPECT_EQ(HoursSince(folder.Write("a.wav", 0, 13, 0), *start), 0);
  EXPECT_EQ(HoursSince(folder.Write("b.wav", 0, 13, 59), *start), 0);
  EXPECT_EQ(HoursSince(folder.Write("c.wav", 0, 14, 0), *start), 1);
  EXPECT_EQ(HoursSince(folder.Write("d.wav", 0, 23, 59), *start), 10);
  EXPECT_EQ(HoursSince(folder.Write("e.wav", 1, 0, 1), *start), 11);  // on across midnight
  EXPECT_EQ(HoursSince(folder.Write("f.wav", 0, 12, 59), *start), -1);
  EXPECT_EQ(HoursSince(folder.Write("g.wav", 0, 11, 0), *start), -2);
  EXPECT_FALSE(HoursSince(folder.dir() / "missing.wav", *start));
  EXPECT_FALSE(HoursSince(folder.dir(), *start));  // a folder is not a recording
  EXPECT_FALSE(LocalHourStart(folder.dir() / "missing.wav"));
  EXPECT_FALSE(LocalHourStart(folder.dir()));
}

TEST(NumberedRecordingPath, ReplacesTheLastThreeBytesOfTheBaseName) {
  EXPECT_EQ(NumberedRecordingPath("/r/take001.wav", 7), "/r/take007.wav");
  EXPECT_EQ(NumberedRecordingPath("/r/take001.wav", 1000), "/r/take1000.wav");
  EXPECT_EQ(NumberedRecordingPath("/r.d/take001", 2), "/r.d/take002");
  EXPECT_EQ(NumberedRecordingPath("/r/録音012.wav", 13), "/r/録音013.wav");
}

}  // namespace
}  // namespace ts
