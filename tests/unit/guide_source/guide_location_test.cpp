/*
 * Tests which folder, web address and local file name serve a guide week, when a stored guide
 * counts as stale, and the text and folder helpers beneath them. Two case tables feed GuideIsStale
 * and the location functions; fixtures with a temporary folder serve the file dates, the folder
 * creation and the look-up of local guides. Addresses are only built and compared as text, so no
 * server is needed. The LocalDayOfFile tests change the time zone of the whole process and put it
 * back afterwards.
 */
#include "guide_source/guide_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

#include "test_files.h"

namespace ts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Expected folders are joined as text with this separator, because the trailing one is part of
// what the tests compare.
const std::string kSep(1, fs::path::preferred_separator);

// year_month_day takes a day that does not exist, such as 31 November, without complaint, so pass
// real dates.
LocalDay Day(int y, unsigned m, unsigned d) { return LocalDay{year_month_day{year{y}, month{m}, day{d}}}; }

// 3 December 2001 is a Monday; the week runs to Sunday 9 December.
TEST(MondayOnOrBefore, EveryWeekdayGoesBackToItsMonday) {
  // Both ends of the week matter: Monday the 3rd goes back no days, Sunday the 9th goes back six.
  for (unsigned d = 3; d <= 9; ++d) EXPECT_EQ(MondayOnOrBefore(Day(2001, 12, d)), Day(2001, 12, 3)) << "day " << d;
  // The next Monday begins a week of its own and must not fall back to the 3rd.
  EXPECT_EQ(MondayOnOrBefore(Day(2001, 12, 10)), Day(2001, 12, 10));
  // 2 January 2002 is a Wednesday; two days back lies in the old year.
  EXPECT_EQ(MondayOnOrBefore(Day(2002, 1, 2)), Day(2001, 12, 31));  // across the new year
}

// One row of the staleness table: the day the file was modified, the day on which it is judged,
// and the answer expected.
struct FreshnessCase {
  const char* what;
  LocalDay modified;
  LocalDay today;
  GuideWeek week;
  bool stale;
};
// gtest finds this by argument-dependent look-up, so it must stay in the namespace of
// FreshnessCase; without it a failing case is printed as raw bytes.
void PrintTo(const FreshnessCase& c, std::ostream* os) { *os << c.what; }

class Freshness : public ::testing::TestWithParam<FreshnessCase> {};

// Weeks are compared, not ages. A file of 9 December judged on the 10th is one day old but stale
// (Mondays 3 and 10), while one of the 4th judged on the 9th is five days old and fresh (both
// Monday 3).
TEST_P(Freshness, ComparesTheMondaysOfWholeLocalDays) {
  const FreshnessCase& c = GetParam();
  EXPECT_EQ(GuideIsStale(c.modified, c.today, c.week), c.stale) << c.what;
}

// In each row the file's day comes first, then today. The rule is that the Mondays differ, not
// that the file's is earlier: 17 December judged on the 12th gives Mondays 17 and 10, hence stale.
// Past weeks are exempt however old the file is.
INSTANTIATE_TEST_SUITE_P(
    Cases, Freshness,
    ::testing::Values(
        FreshnessCase{"Sunday's guide is stale on the following Monday", Day(2001, 12, 9), Day(2001, 12, 10),
                      GuideWeek::Current(), true},
        FreshnessCase{"Tuesday's guide is fresh on the Sunday of the same week", Day(2001, 12, 4), Day(2001, 12, 9),
                      GuideWeek::Current(), false},
        FreshnessCase{"fetched today", Day(2001, 12, 5), Day(2001, 12, 5), GuideWeek::Current(), false},
        FreshnessCase{"Monday's guide is fresh on that Monday", Day(2001, 12, 3), Day(2001, 12, 3),
                      GuideWeek::Current(), false},
        FreshnessCase{"last week's folder: fresh all week", Day(2001, 12, 3), Day(2001, 12, 9), GuideWeek::Last(),
                      false},
        FreshnessCase{"last week's folder: stale in the next week", Day(2001, 12, 8), Day(2001, 12, 11),
                      GuideWeek::Last(), true},
        FreshnessCase{"a week that spans the new year", Day(2001, 12, 31), Day(2002, 1, 6), GuideWeek::Current(),
                      false},
        FreshnessCase{"a file dated in a later week (clock set back) is fetched anew", Day(2001, 12, 17),
                      Day(2001, 12, 12), GuideWeek::Current(), true},
        FreshnessCase{"a past week is never stale", Day(2001, 12, 3), Day(2002, 6, 1),
                      GuideWeek::Past("20011203"), false},
        FreshnessCase{"nor is the bare past item", Day(2000, 1, 1), Day(2002, 6, 1), GuideWeek{2, "x"}, false}));

// A fixed zone east of UTC, so that a local day and a UTC day differ in the
// early morning hours.
class LocalDayOfFile : public ::testing::Test {
 protected:
  // In a POSIX TZ string the offset counts westwards, so "JST-9" is nine hours east of UTC. tzset
  // makes the C library take up the new value.
  void SetUp() override {
    // The value is copied before setenv, which may invalidate the pointer from getenv. hadTz_
    // keeps an unset variable apart from an empty one.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz, hadTz_ = true;
    setenv("TZ", "JST-9", 1);
    tzset();
  }
  void TearDown() override {
    // A variable that was not set has to be removed again: an empty TZ is a setting of its own and
    // would not bring back the system's zone.
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  // mktime reads the fields in the zone set by SetUp, so call this only from a test body. tm_year
  // counts from 1900 and tm_mon from 0; tm_isdst of -1 leaves the question of summer time to the
  // library.
  static system_clock::time_point Local(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm));
  }
  // Must stay above dir_: members are initialised in the order of declaration, and dir_ copies its
  // path.
  test::TempFolder folder_{"ts_localday_"};
  fs::path dir_ = folder_.path;
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(LocalDayOfFile, UsesTheLocalCalendarDayOfTheModificationTime) {
  const fs::path file = dir_ / "401.pdf";
  // The unnamed stream is closed at the end of this statement, so no late write can disturb the
  // modification time set below.
  std::ofstream(file) << "%PDF";
  // The two moments are twenty minutes apart on either side of local midnight, yet both are Sunday
  // in UTC (15:10 and 14:50). Code that took the UTC day would fail the first case.
  struct { system_clock::time_point when; LocalDay day; } cases[] = {
      {Local(2001, 12, 10, 0, 10), Day(2001, 12, 10)},  // Sunday 15:10 in UTC
      {Local(2001, 12, 9, 23, 50), Day(2001, 12, 9)},
  };
  for (const auto& c : cases) {
    // File times run on a clock of their own, so the system time is converted before it is stored;
    // the next line reads it back from the disk.
    fs::last_write_time(file, file_clock::from_sys(c.when));
    EXPECT_EQ(LocalDayOf(fs::last_write_time(file)), c.day);
    // The overload for system time must agree with the one for file times, since staleness sets a
    // file's day against today's.
    EXPECT_EQ(LocalDayOf(c.when), c.day);
  }
  // Just after midnight on Monday: a guide of Sunday evening is stale.
  EXPECT_TRUE(GuideIsStale(LocalDayOf(Local(2001, 12, 9, 23, 50)), LocalDayOf(Local(2001, 12, 10, 0, 10)),
                           GuideWeek::Current()));
}

// Base settings of the location cases. Fields not set here, among them PdfName, SaveLocal and
// PastDownload, keep their defaults, and the expected values rely on those. Paths and addresses
// end in their separator because the next part is simply appended.
GuideSettings Settings() {
  GuideSettings s;
  s.PdfPath = "/pdf" + kSep;
  s.NowBase = "http://guides.example/weekly/proglist/";
  s.LastBase = "http://guides.example/weekly/proglist2/";
  s.PastBase = "http://archive.example/hack/kirivoxpdf/";
  s.PastPath = "/pdf" + kSep + "past" + kSep;
  return s;
}
// Uses kSep, so it must be defined after it: globals of one file are initialised in order.
const fs::path kProgramFolder = "/opt/titlesmith" + kSep;

// The address and the local name are expected separately because they differ: a past guide is
// fetched as 20011203_401.pdf but stored as 401.pdf, and a changed PdfName affects the address
// only.
struct LocationCase {
  const char* what;
  GuideSettings settings;
  GuideWeek week;
  std::string folder;     // GuideFolder
  std::string address;    // GuideBaseUrl + GuideRemoteName for channel 401
  std::string localFile;  // the local guide of channel 401
};
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.what; }

// Takes a plain function pointer, so the lambdas may not capture; kSep needs no capture as a
// global. Each call starts from fresh settings, so no case affects another.
GuideSettings With(void (*change)(GuideSettings&)) {
  GuideSettings s = Settings();
  change(s);
  return s;
}

class Location : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Location, FolderAddressAndLocalName) {
  const LocationCase& c = GetParam();
  const fs::path folder = WorkOutGuideFolder(c.settings, c.week, kProgramFolder);
  // Comparing the native text is stricter than comparing paths, where a doubled separator would go
  // unnoticed.
  EXPECT_EQ(folder.native(), c.folder) << c.what;
  // Base and name are joined with nothing between them. For a past week the name itself brings the
  // date folder: 20011203/20011203_401.pdf.
  EXPECT_EQ(GuideBaseUrl(c.settings, c.week) + GuideRemoteName(c.settings, c.week, "401"), c.address) << c.what;
  EXPECT_EQ(LocalGuidePath(folder, "401").native(), c.localFile) << c.what;
}

// An empty path falls back to the program folder, with LastWeek or the date still added below it.
// With SaveLocal off the date folder is dropped, so the local path no longer tells the week.
INSTANTIATE_TEST_SUITE_P(
    Cases, Location,
    ::testing::Values(
        LocationCase{"current week", Settings(), GuideWeek::Current(), "/pdf" + kSep,
                     "http://guides.example/weekly/proglist/401.pdf", "/pdf" + kSep + "401.pdf"},
        LocationCase{"last week", Settings(), GuideWeek::Last(), "/pdf" + kSep + "LastWeek" + kSep,
                     "http://guides.example/weekly/proglist2/401.pdf",
                     "/pdf" + kSep + "LastWeek" + kSep + "401.pdf"},
        LocationCase{"current week, empty guide path: the program folder",
                     With([](GuideSettings& s) { s.PdfPath.clear(); }), GuideWeek::Current(),
                     kProgramFolder.native(), "http://guides.example/weekly/proglist/401.pdf",
                     kProgramFolder.native() + "401.pdf"},
        LocationCase{"last week, empty guide path", With([](GuideSettings& s) { s.PdfPath.clear(); }),
                     GuideWeek::Last(), kProgramFolder.native() + "LastWeek" + kSep,
                     "http://guides.example/weekly/proglist2/401.pdf",
                     kProgramFolder.native() + "LastWeek" + kSep + "401.pdf"},
        LocationCase{"past week kept locally: one folder per week", Settings(), GuideWeek::Past("20011203"),
                     "/pdf" + kSep + "past" + kSep + "20011203" + kSep,
                     "http://archive.example/hack/kirivoxpdf/20011203/20011203_401.pdf",
                     "/pdf" + kSep + "past" + kSep + "20011203" + kSep + "401.pdf"},
        LocationCase{"past week not kept locally: straight into the past folder",
                     With([](GuideSettings& s) { s.SaveLocal = false; }), GuideWeek::Past("20011203"),
                     "/pdf" + kSep + "past" + kSep,
                     "http://archive.example/hack/kirivoxpdf/20011203/20011203_401.pdf",
                     "/pdf" + kSep + "past" + kSep + "401.pdf"},
        LocationCase{"past path typed without its separator runs into the date",
                     With([](GuideSettings& s) { s.PastPath = "/pdf" + kSep + "past"; }),
                     GuideWeek::Past("20011203"), "/pdf" + kSep + "past20011203" + kSep,
                     "http://archive.example/hack/kirivoxpdf/20011203/20011203_401.pdf",
                     "/pdf" + kSep + "past20011203" + kSep + "401.pdf"},
        LocationCase{"empty past path: the program folder", With([](GuideSettings& s) { s.PastPath.clear(); }),
                     GuideWeek::Past("20011210"), kProgramFolder.native() + "20011210" + kSep,
                     "http://archive.example/hack/kirivoxpdf/20011210/20011210_401.pdf",
                     kProgramFolder.native() + "20011210" + kSep + "401.pdf"},
        LocationCase{"a remote name without placeholders is used unchanged",
                     With([](GuideSettings& s) { s.PdfName = "latest.pdf"; }), GuideWeek::Past("20011203"),
                     "/pdf" + kSep + "past" + kSep + "20011203" + kSep,
                     "http://archive.example/hack/kirivoxpdf/latest.pdf",
                     "/pdf" + kSep + "past" + kSep + "20011203" + kSep + "401.pdf"},
        LocationCase{"placeholders in any order and number",
                     With([](GuideSettings& s) { s.PdfName = "%channel%/%date%-%channel%-%date%.pdf"; }),
                     GuideWeek::Past("20011203"), "/pdf" + kSep + "past" + kSep + "20011203" + kSep,
                     "http://archive.example/hack/kirivoxpdf/401/20011203-401-20011203.pdf",
                     "/pdf" + kSep + "past" + kSep + "20011203" + kSep + "401.pdf"}));

// PastDownload is asked about past weeks only: with it off, the current and the last week may
// still be fetched.
TEST(MayFetchGuide, OnlyPastDownloadOffStopsARememberedPastWeek) {
  GuideSettings off = Settings();
  off.PastDownload = false;
  EXPECT_FALSE(MayFetchGuide(off, GuideWeek::Past("20011203")));
  EXPECT_TRUE(MayFetchGuide(Settings(), GuideWeek::Past("20011203")));
  EXPECT_TRUE(MayFetchGuide(off, GuideWeek::Current()));
  EXPECT_TRUE(MayFetchGuide(off, GuideWeek::Last()));
}

// Starts from untouched settings instead of Settings(), so a changed default address or name
// pattern shows up here.
TEST(GuideSettings, DefaultsUseTheExampleServerWithTheServicePaths) {
  const GuideSettings s;
  EXPECT_EQ(s.NowBase, "http://www.kirivox.example/weekly/proglist/");
  EXPECT_EQ(s.LastBase, "http://www.kirivox.example/weekly/proglist2/");
  EXPECT_EQ(GuideRemoteName(s, GuideWeek::Past("20011203"), "401"), "20011203/20011203_401.pdf");
}

// The same call is made three times: two find a placeholder each, the third finds none and must
// leave the text alone.
TEST(ReplaceFirst, ReplacesOnlyTheFirstAndSaysWhetherThereWasOne) {
  std::string text = "%date%/%date%";
  EXPECT_TRUE(ReplaceFirst(text, "%date%", "20011203"));
  EXPECT_EQ(text, "20011203/%date%");
  EXPECT_TRUE(ReplaceFirst(text, "%date%", "20011203"));
  EXPECT_FALSE(ReplaceFirst(text, "%date%", "20011203"));
  EXPECT_EQ(text, "20011203/20011203");
  // An empty pattern would match at any position, so it has to count as not found.
  EXPECT_FALSE(ReplaceFirst(text, "", "x"));
}

TEST(ReplaceFirst, MatchesOnlyAtShiftJisCharacterBoundaries) {
  // 表 is 0x95 0x5C: its second byte is not a backslash.
  std::string text = "\x95\x5C" "a\\b";
  // The bytes are 95 5C 61 5C 62. A plain byte search would hit index 1 and split the character;
  // the match wanted is at index 3.
  EXPECT_TRUE(ReplaceFirst(text, "\\", "/"));
  // The literals are written in two parts because a hex escape swallows all hex digits that
  // follow, and "a" is one.
  EXPECT_EQ(text, "\x95\x5C" "a/b");
}

TEST(ReplaceEvery, AValueHoldingThePatternDoesNotLoop) {
  std::string text = "%channel%_%channel%";
  // The search must go on behind the inserted value; starting over would find the placeholder
  // inside it again and never end.
  EXPECT_EQ(ReplaceEvery(text, "%channel%", "[%channel%]"), 2);
  EXPECT_EQ(text, "[%channel%]_[%channel%]");
}

class ForceFolderTest : public ::testing::Test {
 protected:
  test::TempFolder folder_{"ts_force_"};
  fs::path root_ = folder_.path;
};

TEST_F(ForceFolderTest, CreatesMissingFoldersSeveralLevelsDeep) {
  // With a trailing separator the last component is empty, and the parent path is the same folder
  // without it, so going up one step gains nothing here.
  const fs::path deep = fs::path(root_.native() + kSep + "a" + kSep + "b" + kSep + "c" + kSep);  // trailing separator
  EXPECT_TRUE(ForceFolder(deep));
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  EXPECT_TRUE(ForceFolder(deep));  // existing: still true
  EXPECT_TRUE(ForceFolder(root_ / "a" / "x"));  // no trailing separator
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "x"));
}

TEST_F(ForceFolderTest, FailsWhenAFileStandsInTheWay) {
  std::ofstream(root_ / "file") << "x";
  EXPECT_FALSE(ForceFolder(root_ / "file"));
  // The obstacle lies two levels up, so the failure has to be passed down to the folder asked for.
  EXPECT_FALSE(ForceFolder(root_ / "file" / "sub" / "deeper"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "file"));
}

// parent_path of the root is the root, and of an empty path is empty, so a climb towards an
// existing parent needs a stop at both.
TEST_F(ForceFolderTest, TheRootHasNoParent) {
  EXPECT_TRUE(ForceFolder(fs::path(kSep)));  // exists
  EXPECT_FALSE(ForceFolder(fs::path()));
}

// The same temporary folder serves the local guide look-up.
using FindLocalGuideTest = ForceFolderTest;

TEST_F(FindLocalGuideTest, TakesTheExactNameThenOneDifferingOnlyInCase) {
  const fs::path folder = fs::path(root_.native() + kSep);
  // Nothing there: the name the load would fetch into.
  EXPECT_EQ(FindLocalGuide(folder, "401"), LocalGuidePath(folder, "401"));
  // 401.PDF and 401.pdf are two files only where the file system tells case apart. 4011.pdf is
  // there to catch a match by prefix.
  std::ofstream(root_ / "401.PDF") << "%PDF";
  std::ofstream(root_ / "4011.pdf") << "%PDF";
  EXPECT_EQ(FindLocalGuide(folder, "401"), root_ / "401.PDF");
  // The exact name wins when both are there.
  std::ofstream(root_ / "401.pdf") << "%PDF";
  EXPECT_EQ(FindLocalGuide(folder, "401"), LocalGuidePath(folder, "401"));
  // A folder that does not exist is no error.
  EXPECT_EQ(FindLocalGuide(root_ / "none" / "", "402"), LocalGuidePath(root_ / "none" / "", "402"));
}

}  // namespace
}  // namespace ts
