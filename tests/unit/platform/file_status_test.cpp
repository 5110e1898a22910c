// What the rules ask of the file system and the local clock: a regular
// file's last write (what the automatic series counts hours on) and a
// moment's local calendar (the guide's week, a file's local hour).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_status.h"
#include "platform/local_time.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Sets a file's last write to `when`, to the second.
void SetLastWrite(const fs::path& file, std::time_t when) {
  const timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(RegularFileLastWrite, GivesARegularFilesLastWriteAndNothingForAnythingElse) {
  const ts::test::TempFolder folder("file-status.");
  const fs::path file = folder.path / "0401.wav";
  std::ofstream(file) << "RIFF";
  const std::time_t when = 1765000000;  // 2025-12-06
  SetLastWrite(file, when);
  fs::create_symlink(file, folder.path / "link.wav");
  fs::create_symlink(folder.path / "gone.wav", folder.path / "dangling.wav");
  fs::create_directory(folder.path / "sub");
  ASSERT_EQ(::mkfifo((folder.path / "pipe").c_str(), 0600), 0);

  EXPECT_EQ(ts::RegularFileLastWrite(file), when);
  EXPECT_EQ(ts::RegularFileLastWrite(folder.path / "link.wav"), when);  // the file the link names
  for (const char* name : {"dangling.wav", "sub", "pipe", "missing.wav"})
    EXPECT_EQ(ts::RegularFileLastWrite(folder.path / name), std::nullopt) << name;
  EXPECT_EQ(ts::RegularFileLastWrite("/dev/null"), std::nullopt);
}

class LocalCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  static void Zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalCalendarTest, BreaksAMomentDownInTheLocalZone) {
  // 2026-12-15 14:05:12 UTC, seen in Japan (UTC+9), at UTC and in Hawaii
  // (UTC-10): zones written out, so no time zone data is needed.
  const std::time_t when = 1797343512;
  Zone("JST-9");
  const std::optional<std::tm> japan = ts::LocalCalendar(when);
  ASSERT_TRUE(japan);
  EXPECT_EQ(japan->tm_year + 1900, 2026);
  EXPECT_EQ(japan->tm_mon + 1, 12);
  EXPECT_EQ(japan->tm_mday, 15);
  EXPECT_EQ(japan->tm_hour, 23);
  EXPECT_EQ(japan->tm_min, 5);
  EXPECT_EQ(japan->tm_sec, 12);
  EXPECT_EQ(ts::LocalTimeText(when), "2026-12-15 23:05:12");

  Zone("UTC0");
  EXPECT_EQ(ts::LocalTimeText(when), "2026-12-15 14:05:12");
  Zone("HST10");
  EXPECT_EQ(ts::LocalTimeText(when), "2026-12-15 04:05:12");
}

TEST_F(LocalCalendarTest, AMomentOutOfTheLibrarysRangeHasNoCalendar) {
  Zone("UTC0");
  const std::time_t far = std::numeric_limits<std::time_t>::max();
  EXPECT_EQ(ts::LocalCalendar(far), std::nullopt);
  EXPECT_EQ(ts::LocalTimeText(far), "");
}

}  // namespace
