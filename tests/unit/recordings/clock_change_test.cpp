// Automatic import when the local clock goes back or forward for daylight
// saving during a recording. The times below are given in UTC and, in the
// comments, in the local time of the zone the tests run in (CET/CEST).
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordings/slot_assignment.h"
#include "test_files.h"
#include "track_fixtures.h"

namespace ts {
namespace {

using ts::testing::MakeTable;

std::time_t Utc(int year, int month, int day, int hh, int mm) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  return ::timegm(&tm);
}

class RecordingFolder {
 public:
  const std::filesystem::path& dir() const { return dir_; }

  std::filesystem::path Write(const std::string& name, std::time_t when) const {
    const std::filesystem::path p = dir_ / name;
    std::ofstream(p) << "RIFF";
    const timespec times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    return p;
  }

 private:
  ts::test::TempFolder folder_{"titlesmith-dst-"};
  std::filesystem::path dir_ = folder_.path;
};

std::string RecName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "rec%03d.wav", n);
  return name;
}

struct Written {
  int first, last;  // rec<first> .. rec<last>, one minute apart
  std::time_t at;
};

struct ClockChangeCase {
  const char* what;
  std::vector<Written> files;
  std::vector<int> byRow;  // recording number of each row; 0 = none, unchecked
};

class ClockChangeTest : public ::testing::TestWithParam<ClockChangeCase> {};

TEST(ClockChangeZone, TheTestsRunWhereTheClockChanges) {
  // Without the zone these cases would pass for the wrong reason.
  std::tm summer{}, winter{};
  const std::time_t july = Utc(2024, 7, 1, 12, 0), january = Utc(2024, 1, 1, 12, 0);
  ASSERT_TRUE(::localtime_r(&july, &summer) && ::localtime_r(&january, &winter));
  EXPECT_EQ(summer.tm_hour, 14);
  EXPECT_EQ(winter.tm_hour, 13);
}

TEST_P(ClockChangeTest, HoursCountOnAcrossTheChange) {
  const ClockChangeCase& c = GetParam();
  RecordingFolder folder;
  for (const Written& w : c.files)
    for (int n = w.first; n <= w.last; ++n) folder.Write(RecName(n), w.at + 60 * (n - w.first));
  // Three hours of five tracks each.
  TrackTable table = MakeTable(15, {0, 5, 10});
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);

  DetectNumberedRecordings(table, 0, rows, folder.dir() / RecName(1), NameRule{});
  ASSERT_EQ(rows.Count(), static_cast<int>(c.byRow.size()));
  for (int r = 0; r < rows.Count(); ++r) {
    const std::filesystem::path& got = table.Entries[TrackOfRow(table, 0, r)].SourcePath;
    if (c.byRow[r] == 0) {
      EXPECT_FALSE(rows.Checked(r)) << c.what << ", row " << r;
      EXPECT_TRUE(got.empty()) << c.what << ", row " << r << " got " << got;
    } else {
      EXPECT_TRUE(rows.Checked(r)) << c.what << ", row " << r;
      EXPECT_EQ(got, folder.dir() / RecName(c.byRow[r])) << c.what << ", row " << r;
    }
  }
}

std::vector<int> Numbers(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> out;
  for (auto [first, count] : runs)
    for (int i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockChangeTest,
    ::testing::Values(
        // 27 October 2024: at 03:00 CEST the clock goes back to 02:00 CET, so
        // the local hour 02:xx comes twice. The recording starts at 01:40
        // CEST; hour 2 is 02:00-03:00 CEST, hour 3 is 02:00-03:00 CET. rec011
        // (02:59 CEST) is surplus at hour 3's first track, rec012 on (02:02
        // CET) belong to hour 3 although their local hour is again 02.
        ClockChangeCase{"the clock goes back",
                        {{1, 5, Utc(2024, 10, 26, 23, 40)},    // 01:40 CEST
                         {6, 10, Utc(2024, 10, 27, 0, 5)},     // 02:05 CEST
                         {11, 11, Utc(2024, 10, 27, 0, 59)},   // 02:59 CEST
                         {12, 16, Utc(2024, 10, 27, 1, 2)}},   // 02:02 CET
                        Numbers({{1, 5}, {6, 5}, {12, 5}})},
        // 31 March 2024: at 02:00 CET the clock goes forward to 03:00 CEST.
        // The recording starts at 01:40 CET; hour 2 is 03:00-04:00 CEST,
        // hour 3 is 04:00-05:00 CEST. rec011 (03:59 CEST, local hour 3 but
        // in the second hour of the recording) is surplus at hour 3.
        ClockChangeCase{"the clock goes forward",
                        {{1, 5, Utc(2024, 3, 31, 0, 40)},     // 01:40 CET
                         {6, 10, Utc(2024, 3, 31, 1, 5)},     // 03:05 CEST
                         {11, 11, Utc(2024, 3, 31, 1, 59)},   // 03:59 CEST
                         {12, 16, Utc(2024, 3, 31, 2, 2)}},   // 04:02 CEST
                        Numbers({{1, 5}, {6, 5}, {12, 5}})},
        // A surplus file just before the change: rec006 (01:58 CET) belongs
        // to hour 1, the next (03:01 CEST) is the first of hour 2.
        ClockChangeCase{"a surplus file before the clock goes forward",
                        {{1, 5, Utc(2024, 3, 31, 0, 40)},     // 01:40 CET
                         {6, 6, Utc(2024, 3, 31, 0, 58)},     // 01:58 CET
                         {7, 11, Utc(2024, 3, 31, 1, 1)},     // 03:01 CEST
                         {12, 16, Utc(2024, 3, 31, 2, 1)}},   // 04:01 CEST
                        Numbers({{1, 5}, {7, 5}, {12, 5}})}),
    ts::testing::CaseName());

}  // namespace
}  // namespace ts
