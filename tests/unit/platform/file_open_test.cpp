// The stand-ins that open, create, lock and move files by path, on real
// files in a temporary folder with Japanese names: the same tests run on
// Linux and, in the Windows build, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/file_open.h"
#include "platform/no_replace_rename.h"
#include "platform/path_text.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ts::test::ReadBytes;

class FileStandIns : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::create_directory(dir_)); }
  fs::path At(const std::string& utf8) const { return dir_ / ts::Utf8ToPath(utf8); }
  static void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }

  const ts::test::TempFolder temp_{"stand-ins "};
  fs::path dir_ = temp_ / ts::Utf8ToPath("stand-ins 録音");
};

TEST_F(FileStandIns, OpenFileReadsAndWritesNamesNoCodePageHolds) {
  // «é» and «🎵» are in no ANSI code page of Windows' Japanese setting:
  // only the wide name reaches the file.
  const fs::path file = At("été 🎵 夜空.wav");
  std::FILE* out = ts::OpenFile(file, "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite("take\n1", 1, 6, out), 6u);
  std::fclose(out);
  EXPECT_EQ(ReadBytes(file), "take\n1");  // binary: no CR added

  std::FILE* in = ts::OpenFile(file, "rb");
  ASSERT_NE(in, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, in), 6u);
  std::fclose(in);
  EXPECT_EQ(std::string(bytes, 6), "take\n1");

  EXPECT_EQ(ts::OpenFile(At("missing.wav"), "rb"), nullptr);
}

TEST_F(FileStandIns, CreateNewFileNeverOpensAnExistingFile) {
  const fs::path file = At("録音 1.journal");
  Put(file, "an earlier run's journal");
  EXPECT_EQ(ts::CreateNewFile(file), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadBytes(file), "an earlier run's journal");  // not truncated

  const fs::path fresh = At("録音 2.journal");
  std::FILE* created = ts::CreateNewFile(fresh);
  ASSERT_NE(created, nullptr);
  ASSERT_GE(std::fputs("line\n", created), 0);
  std::fclose(created);
  EXPECT_EQ(ReadBytes(fresh), "line\n");
}

TEST_F(FileStandIns, ALockedFileStaysReadableAndCannotBeLockedTwice) {
  const fs::path file = At("run.journal");
  Put(file, "Kirivox Renamer run journal 1\n");
  std::FILE* run = ts::OpenFile(file, "r+b");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(ts::TryLockFile(run));

  std::FILE* undo = ts::OpenFile(file, "r+b");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(ts::TryLockFile(undo));
  // The list of runs reads a journal whose run is still going.
  EXPECT_EQ(ReadBytes(file), "Kirivox Renamer run journal 1\n");

  std::fclose(run);  // the run ends: the lock goes with the file
  EXPECT_TRUE(ts::TryLockFile(undo));
  std::fclose(undo);
}

TEST_F(FileStandIns, RenameNeverReplacesAnExistingFile) {
  for (const bool byLink : {false, true}) {
    SCOPED_TRACE(byLink ? "link and remove" : "one move");
    const fs::path from = At("rec001.wav"), to = At("水野ひかり e 夏の扉をあけて.wav");
    Put(from, "take 1");
    Put(to, "the user's own file");
    std::string why;
    const auto rename = byLink ? ts::RenameByLinkNoReplace : ts::RenameNoReplace;
    EXPECT_FALSE(rename(from, to, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadBytes(to), "the user's own file");
    EXPECT_EQ(ReadBytes(from), "take 1");

    fs::remove(to);
    EXPECT_TRUE(rename(from, to, &why)) << why;
    EXPECT_EQ(ReadBytes(to), "take 1");
    EXPECT_FALSE(fs::exists(from));
    fs::remove(to);
  }
}

// Whatever is in the folder besides the given names.
std::vector<std::string> Others(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = ts::PathToUtf8(entry.path().filename());
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST_F(FileStandIns, AnAtomicFileReplacesTheOldOneOnlyWhenCommitted) {
  const fs::path file = At("夜空 é.mp3");
  Put(file, "the old file");
  {
    ts::AtomicFile out(file);
    ASSERT_TRUE(out.Open()) << out.Error();
    ASSERT_TRUE(out.Write("new ", 4));
    ASSERT_TRUE(out.Write("bytes", 5));
    ASSERT_TRUE(out.WriteAt(0, "NEW", 3));
    EXPECT_EQ(out.Size(), 9u);
    EXPECT_EQ(ReadBytes(file), "the old file");  // untouched until the commit
    ASSERT_TRUE(out.Commit()) << out.Error();
  }
  EXPECT_EQ(ReadBytes(file), "NEW bytes");
  EXPECT_EQ(Others(dir_, {"夜空 é.mp3"}), std::vector<std::string>());  // no temporary left

  {
    ts::AtomicFile abandoned(file);
    ASSERT_TRUE(abandoned.Open());
    ASSERT_TRUE(abandoned.Write("half", 4));
  }  // never committed
  EXPECT_EQ(ReadBytes(file), "NEW bytes");
  EXPECT_EQ(Others(dir_, {"夜空 é.mp3"}), std::vector<std::string>());
}

TEST_F(FileStandIns, AnAtomicFileAsNewTakesAFreshNameBesideATakenOne) {
  const fs::path file = At("録音.tmp.wav");
  Put(file, "the user's file");
  ts::AtomicFile out(file, /*asNew=*/true);
  ASSERT_TRUE(out.Open()) << out.Error();
  ASSERT_TRUE(out.Write("resampled", 9));
  ASSERT_TRUE(out.CommitAsNew()) << out.Error();
  EXPECT_EQ(ReadBytes(file), "the user's file");
  const fs::path fresh = out.Destination();
  EXPECT_NE(fresh, file);
  EXPECT_EQ(fresh.parent_path(), file.parent_path());
  EXPECT_EQ(ReadBytes(fresh), "resampled");

  out.Abandon();  // a temporary the program read back: it goes again
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(ReadBytes(file), "the user's file");
}

}  // namespace
