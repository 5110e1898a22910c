// Files written whole or not at all, on real folders: what a writer leaves
// while it works, after it is killed at any moment, and what it never
// touches. Every case runs with unnamed files (the file system here offers
// them) and with named temporaries (as on file systems that do not).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/atomic_file.h"
#include "test_files.h"

namespace fs = std::filesystem;
using ts::AtomicFile;

namespace {

using ts::test::ReadBytes;

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class AtomicFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AtomicFile::AllowUnnamedFiles(GetParam()); }
  void TearDown() override { AtomicFile::AllowUnnamedFiles(true); }
  bool Unnamed() const { return GetParam(); }

  // A child that writes dest over and over, a few hundred kilobytes each
  // time in small pieces, until it is killed.
  pid_t StartWriter(const fs::path& dest, bool asNew) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string block(4096, 'w');
      for (;;) {
        AtomicFile f(dest);
        if (!f.Open()) ::_exit(3);
        for (int i = 0; i < 64; ++i) f.Write(block.data(), block.size());
        if (asNew) {
          f.CommitAsNew(false);
          f.Abandon();
        } else {
          f.Commit(false);
        }
      }
    }
    return pid;
  }

  ts::test::TempFolder temp{"atomic_file_test_"};
  fs::path dir = temp.path;
};

TEST_P(AtomicFileTest, WhileWritingTheDestinationStaysAsItWasAndOnlyOurTemporaryIsSeen) {
  const fs::path dest = dir / "song.mp3";
  Put(dest, "old");
  AtomicFile f(dest);
  ASSERT_TRUE(f.Open()) << f.Error();
  ASSERT_TRUE(f.Write("new", 3));
  EXPECT_EQ(ReadBytes(dest), "old");
  if (Unnamed()) {
    EXPECT_TRUE(f.TemporaryPath().empty());
    EXPECT_EQ(Names(dir), std::set<std::string>{"song.mp3"});
  } else {
    EXPECT_EQ(f.TemporaryPath().parent_path(), dir);
    EXPECT_EQ(Names(dir).size(), 2u);
  }
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(ReadBytes(dest), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"song.mp3"});
}

TEST_P(AtomicFileTest, AnAbandonedFileLeavesNothingAndTheOldFile) {
  const fs::path dest = dir / "settings.ini";
  Put(dest, "old");
  {
    AtomicFile f(dest);
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Write("partial", 7));
  }
  EXPECT_EQ(ReadBytes(dest), "old");
  EXPECT_EQ(Names(dir), std::set<std::string>{"settings.ini"});
}

// The heart of it: writers killed at any moment (while writing, while
// naming, while moving into place) leave nothing once the next write of the
// same destination has run, and the destination is always whole.
TEST_P(AtomicFileTest, KilledWritersLeaveNothingOnceTheNextWriteHasRun) {
  const fs::path dest = dir / "song.mp3";
  Put(dir / "other.wav", "the user's");
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = StartWriter(dest, false);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
    // Never half a file: the killed writer's whole one, or the last round's.
    if (fs::exists(dest)) {
      const auto size = fs::file_size(dest);
      EXPECT_TRUE(size == 64u * 4096u || (round > 0 && size == 4u)) << size;
    }

    AtomicFile next(dest);
    ASSERT_TRUE(next.Open()) << next.Error();
    ASSERT_TRUE(next.Write("last", 4));
    ASSERT_TRUE(next.Commit(false));
    EXPECT_EQ(Names(dir), (std::set<std::string>{"other.wav", "song.mp3"})) << "round " << round;
  }
  EXPECT_EQ(ReadBytes(dir / "other.wav"), "the user's");
}

// The same for a temporary the program reads back (CommitAsNew): killed while
// the file has its public name, it goes with the next write of that name.
TEST_P(AtomicFileTest, KilledWritersOfTemporariesLeaveNothingOnceTheNextWriteHasRun) {
  const fs::path dest = dir / "song.tmp.wav";
  std::mt19937 random(54321);
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = StartWriter(dest, true);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    AtomicFile next(dest);
    ASSERT_TRUE(next.Open()) << next.Error();
    ASSERT_TRUE(next.Write("x", 1));
    ASSERT_TRUE(next.CommitAsNew(false));
    EXPECT_EQ(next.Destination(), dest) << "round " << round << ": the leftover still holds the name";
    next.Abandon();
    EXPECT_TRUE(Names(dir).empty()) << "round " << round << ": " << *Names(dir).begin();
  }
}

// Files that only look like ours, and temporaries of living writers or of
// other destinations, are never removed.
TEST_P(AtomicFileTest, NothingThatIsNotAKilledWritersOwnIsRemoved) {
  const fs::path dest = dir / "song.mp3";
  const std::set<std::string> users = {
      "song.mp3.part",
      "song.mp3.1234-deadbeef-00000000.part",  // our pattern, not our check
      ".1234-deadbeef-00000000.part",
      "song.mp3.download.part",
      "song.mp3.tmp",
      "song.1a2b3c4d.mp3",
  };
  for (const std::string& n : users) Put(dir / n, "user " + n);

  // A living writer of the same destination, and a killed one of another.
  AtomicFile living(dest);
  ASSERT_TRUE(living.Open());
  ASSERT_TRUE(living.Write("live", 4));
  const pid_t other = StartWriter(dir / "other.mp3", false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  const std::set<std::string> before = Names(dir);

  AtomicFile next(dest);
  ASSERT_TRUE(next.Open());
  ASSERT_TRUE(next.Write("x", 1));
  ASSERT_TRUE(next.Commit(false));
  std::set<std::string> expected = before;
  expected.insert("song.mp3");
  EXPECT_EQ(Names(dir), expected);
  for (const std::string& n : users) EXPECT_EQ(ReadBytes(dir / n), "user " + n);
  ASSERT_TRUE(living.Commit(false));
  EXPECT_EQ(ReadBytes(dest), "live");
}

TEST_P(AtomicFileTest, ATemporaryNeverTakesAUsersFileAndGoesAgainWithItsWriter) {
  const fs::path dest = dir / "song.tmp.wav";
  Put(dest, "the user's own");
  AtomicFile f(dest);
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.Write("resampled", 9));
  ASSERT_TRUE(f.CommitAsNew(false)) << f.Error();
  EXPECT_NE(f.Destination(), dest);
  EXPECT_EQ(f.Destination().parent_path(), dir);
  EXPECT_EQ(f.Destination().extension(), ".wav");
  EXPECT_EQ(ReadBytes(f.Destination()), "resampled");
  const fs::path ours = f.Destination();
  f.Abandon();
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_EQ(ReadBytes(dest), "the user's own");
  EXPECT_EQ(Names(dir), std::set<std::string>{"song.tmp.wav"});
}

TEST_P(AtomicFileTest, ATemporaryThatAnotherFileReplacedIsNotRemoved) {
  const fs::path dest = dir / "a.tmp.wav";
  AtomicFile temporary(dest);
  ASSERT_TRUE(temporary.Open());
  ASSERT_TRUE(temporary.Write("resampled", 9));
  ASSERT_TRUE(temporary.CommitAsNew(false));
  ASSERT_EQ(temporary.Destination(), dest);
  // An output that was asked for under the same name takes it over.
  AtomicFile output(dest);
  ASSERT_TRUE(output.Open());
  ASSERT_TRUE(output.Write("the mp3", 7));
  ASSERT_TRUE(output.Commit(false));
  temporary.Abandon();
  EXPECT_EQ(ReadBytes(dest), "the mp3");
  EXPECT_EQ(Names(dir), std::set<std::string>{"a.tmp.wav"});
}

TEST_P(AtomicFileTest, AFolderThatCannotBeWrittenFailsToOpen) {
  AtomicFile f(dir / "missing" / "x.mp3");
  EXPECT_FALSE(f.Open());
  EXPECT_FALSE(f.Error().empty());
}

// Small writes gather in the writer's own large buffer: half a megabyte in
// 4 KiB pieces has not reached the file yet (a buffer of a block's size
// would have passed on nearly all of it).
TEST_P(AtomicFileTest, SmallWritesReachTheFileInLargePieces) {
  if (Unnamed()) GTEST_SKIP() << "an unnamed file has no name to look at while it is written";
  const fs::path dest = dir / "song.mp3";
  AtomicFile f(dest);
  ASSERT_TRUE(f.Open()) << f.Error();
  const std::string block(4096, 'b');
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(f.Write(block.data(), block.size()));
  EXPECT_EQ(fs::file_size(f.TemporaryPath()), 0u);
  ASSERT_TRUE(f.Commit(false));
  EXPECT_EQ(fs::file_size(dest), 128u * 4096u);
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });

}  // namespace
