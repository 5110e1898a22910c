// titlesmith-cli encode, run as a user runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "run_command.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using ts::test::RunProgram;

namespace {

// Gives each test its own folder. The process id and test name in its path keep tests that run at
// the same time in separate processes apart.
class EncodeCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("encode_cli_test_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an earlier run that ended early may still be
    // there.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string P(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(EncodeCliTest, EncodesWithTagsInShiftJis) {
  ts::test::WavSpec spec;
  spec.channels = 1;
  // Matches --rate below; without --resample, differing input and output rates are refused.
  spec.sampleRate = 22050;
  ASSERT_TRUE(ts::test::WriteWav(P("in.wav"), spec));
  const auto r = RunProgram(TITLESMITH_CLI, {"encode", P("in.wav"), P("out.mp3"), "--title", "曲", "--performer",
                                             "歌手", "--rate", "22050", "--kbps", "56", "--mono"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string b = ts::test::ReadBytes(P("out.mp3"));
  // Stops the test before substr, which throws when the start lies past the end.
  ASSERT_GT(b.size(), 20u);
  // In a RIFF file the form type follows the four-byte "RIFF" and the four-byte size, hence offset
  // 8.
  EXPECT_EQ(b.substr(8, 4), "RMP3");
  // The chunk size counts the closing NUL: 曲 is two bytes in Shift-JIS, so 2 + 1 = 3. In UTF-8 it
  // would be three bytes and the size 4.
  EXPECT_NE(b.find(std::string("INAM") + ts::test::U32Le(3) + "\x8b\xc8" + '\0'), std::string::npos);
  EXPECT_NE(b.find(std::string("IART") + ts::test::U32Le(5) + "\x89\xcc\x8e\xe8" + '\0'), std::string::npos);
}

TEST_F(EncodeCliTest, ExitCodes) {
  ts::test::WavSpec at48;
  at48.sampleRate = 48000;
  ts::test::WriteWav(P("48.wav"), at48);
  // Format tag 3 is IEEE float in a WAV header; the file is well formed but its samples are not
  // accepted, so it exits with 2 like the text file.
  ts::test::WavSpec floating;
  floating.formatTag = 3;
  floating.bitsPerSample = 32;
  ts::test::WriteWav(P("float.wav"), floating);
  ts::test::WriteBytes(P("text.wav"), "not a recording");
  ts::test::WriteWav(P("ok.wav"), ts::test::WavSpec{});
  const std::vector<std::string> tags = {"--title", "T", "--performer", "P"};
  // Takes args by value since it adds to them. The tags are appended by default, so each call
  // fails only for the reason it tests.
  auto run = [&](std::vector<std::string> args, bool withTags = true) {
    args.insert(args.begin(), "encode");
    if (withTags) args.insert(args.end(), tags.begin(), tags.end());
    return RunProgram(TITLESMITH_CLI, args);
  };
  // The output path is left out, which is wrong usage even with both tags given.
  EXPECT_EQ(run({P("ok.wav")}).exitCode, 1);
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3")}, false).exitCode, 1);
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3"), "--kbps", "x"}).exitCode, 1);
  EXPECT_EQ(run({P("missing.wav"), P("o.mp3")}).exitCode, 2);
  EXPECT_EQ(run({P("text.wav"), P("o.mp3")}).exitCode, 2);
  EXPECT_EQ(run({P("float.wav"), P("o.mp3")}).exitCode, 2);
  const auto refused = run({P("48.wav"), P("o.mp3")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("サンプリングレートが入力と出力で異なるため変換できません"), std::string::npos);
  // 44000 is not a sampling rate MP3 has, and it gets the same exit code as differing rates.
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3"), "--rate", "44000"}).exitCode, 3);
  // Must come before the --resample call below, the first one here that writes o.mp3.
  EXPECT_FALSE(fs::exists(P("o.mp3")));
  // The folder "none" does not exist, so the output cannot be created.
  EXPECT_EQ(run({P("ok.wav"), (dir / "none" / "o.mp3").string()}).exitCode, 4);
  EXPECT_EQ(run({P("48.wav"), P("o.mp3"), "--resample"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(P("o.mp3")));
  // No 48.tmp.wav may stay beside the input after a resampled encode.
  EXPECT_FALSE(fs::exists(P("48.tmp.wav")));
}

}  // namespace
