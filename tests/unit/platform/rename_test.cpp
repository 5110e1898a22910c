// Moving a recording to its new name never replaces a file, whichever of the
// two ways the move takes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/no_replace_rename.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using TempDir = ts::test::TempFolder;
using ts::test::ReadBytes;

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

using RenameFn = bool (*)(const fs::path&, const fs::path&, std::string*);

struct Way {
  const char* name;
  RenameFn fn;
};

class RenameWays : public testing::TestWithParam<Way> {};

TEST_P(RenameWays, MovesToAFreeName) {
  TempDir dir;
  Put(dir.path / "take1.wav", "recording");
  std::string error;
  EXPECT_TRUE(GetParam().fn(dir.path / "take1.wav", dir.path / "歌手 - 曲.wav", &error)) << error;
  EXPECT_FALSE(fs::exists(dir.path / "take1.wav"));
  EXPECT_EQ(ReadBytes(dir.path / "歌手 - 曲.wav"), "recording");
}

TEST_P(RenameWays, RefusesAnExistingTargetAndTouchesNeither) {
  TempDir dir;
  Put(dir.path / "take1.wav", "recording");
  Put(dir.path / "taken.wav", "someone else's file");
  std::string error;
  EXPECT_FALSE(GetParam().fn(dir.path / "take1.wav", dir.path / "taken.wav", &error));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadBytes(dir.path / "take1.wav"), "recording");
  EXPECT_EQ(ReadBytes(dir.path / "taken.wav"), "someone else's file");
}

TEST_P(RenameWays, RefusesAnExistingFolderOfThatName) {
  TempDir dir;
  Put(dir.path / "take1.wav", "recording");
  fs::create_directory(dir.path / "name.wav");
  EXPECT_FALSE(GetParam().fn(dir.path / "take1.wav", dir.path / "name.wav", nullptr));
  EXPECT_EQ(ReadBytes(dir.path / "take1.wav"), "recording");
  EXPECT_TRUE(fs::is_empty(dir.path / "name.wav"));
}

TEST_P(RenameWays, FailsForAMissingRecordingOrFolder) {
  TempDir dir;
  EXPECT_FALSE(GetParam().fn(dir.path / "gone.wav", dir.path / "new.wav", nullptr));
  EXPECT_FALSE(fs::exists(dir.path / "new.wav"));
  Put(dir.path / "take1.wav", "recording");
  EXPECT_FALSE(GetParam().fn(dir.path / "take1.wav", dir.path / "no such folder" / "new.wav", nullptr));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ReadBytes(dir.path / "take1.wav"), "recording");
}

// The run names the reason from errno: a name longer than the file system
// takes says so.
TEST_P(RenameWays, ANameTooLongSaysSoInErrno) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' own limit on names and paths gives other codes";
#endif
  TempDir dir;
  Put(dir.path / "take1.wav", "recording");
  EXPECT_FALSE(GetParam().fn(dir.path / "take1.wav", dir.path / (std::string(300, 'L') + ".wav"), nullptr));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(ReadBytes(dir.path / "take1.wav"), "recording");
}

TEST_P(RenameWays, ANameOntoItselfIsRefused) {
  TempDir dir;
  Put(dir.path / "same.wav", "recording");
  EXPECT_FALSE(GetParam().fn(dir.path / "same.wav", dir.path / "same.wav", nullptr));
  EXPECT_EQ(ReadBytes(dir.path / "same.wav"), "recording");
}

// Where the file system ignores case (Windows'), the new name "finds" the
// recording itself: the rename must change the case, not refuse a target
// that is the recording, nor leave it under a name of its own on the way.
TEST(Rename, ANameThatDiffersOnlyInCaseIsTheNewName) {
  TempDir dir;
  Put(dir.path / "take.wav", "recording");
  std::string error;
  ASSERT_TRUE(ts::RenameNoReplace(dir.path / "take.wav", dir.path / "Take.WAV", &error)) << error;
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<fs::path>{"Take.WAV"});
  EXPECT_EQ(ReadBytes(dir.path / "Take.WAV"), "recording");
}

INSTANTIATE_TEST_SUITE_P(Rename, RenameWays,
                         testing::Values(Way{"renameat2", &ts::RenameNoReplace},
                                         Way{"link_then_unlink", &ts::RenameByLinkNoReplace}),
                         [](const testing::TestParamInfo<Way>& tc) { return std::string(tc.param.name); });

}  // namespace
