// titlesmith-cli encode, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mp3_check.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "test_files.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using ts::test::RunProgram;

namespace {

class EncodeCliTest : public ::testing::Test {
 protected:
  std::string P(const char* name) const { return (dir / name).string(); }
  ts::test::TempFolder temp{"encode_cli_test_"};
  fs::path dir = temp.path;
};

TEST_F(EncodeCliTest, EncodesWithTagsInShiftJis) {
  ts::test::WavSpec spec;
  spec.channels = 1;
  spec.sampleRate = 22050;
  ASSERT_TRUE(ts::test::WriteWav(P("in.wav"), spec));
  const auto r = RunProgram(TITLESMITH_CLI, {"encode", P("in.wav"), P("out.mp3"), "--title", "曲", "--performer",
                                             "歌手", "--rate", "22050", "--kbps", "56", "--mono"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string b = ts::test::ReadBytes(P("out.mp3"));
  ASSERT_GT(b.size(), 20u);
  EXPECT_EQ(b.substr(8, 4), "RMP3");
  EXPECT_NE(b.find(std::string("INAM") + ts::test::U32Le(3) + "\x8b\xc8" + '\0'), std::string::npos);
  EXPECT_NE(b.find(std::string("IART") + ts::test::U32Le(5) + "\x89\xcc\x8e\xe8" + '\0'), std::string::npos);
}

// Text Shift-JIS cannot hold: the ID3v2 tag keeps it whole; the RIFF tags
// take the best fit that typed names take, and standard error says what
// could not be kept.
TEST_F(EncodeCliTest, ATitleShiftJisCannotHoldIsKeptInId3AndNamedWhenRiffCannotKeepIt) {
  ts::test::WriteWav(P("in.wav"), ts::test::WavSpec{});
  const std::string title = "Café 🎵 夜", performer = "Beyoncé";

  const auto id3 =
      RunProgram(TITLESMITH_CLI, {"encode", P("in.wav"), P("id3.mp3"), "--title", title, "--performer", performer, "--id3"});
  ASSERT_EQ(id3.exitCode, 0) << id3.err;
  EXPECT_EQ(id3.err, "");
  auto tags = ts::test::ReadTagsWithMutagen(P("id3.mp3"));
  EXPECT_EQ(tags["TIT2"], title);
  EXPECT_EQ(tags["TPE1"], performer);

  const auto riff =
      RunProgram(TITLESMITH_CLI, {"encode", P("in.wav"), P("riff.mp3"), "--title", title, "--performer", performer});
  ASSERT_EQ(riff.exitCode, 0) << riff.err;
  const std::string b = ts::test::ReadBytes(P("riff.mp3"));
  const std::string inam = ts::sjis::FromUtf8("Cafe ？ 夜");
  const std::string iart = "Beyonce";
  EXPECT_NE(b.find("INAM" + ts::test::U32Le(static_cast<std::uint32_t>(inam.size() + 1)) + inam + '\0'),
            std::string::npos);
  EXPECT_NE(b.find("IART" + ts::test::U32Le(static_cast<std::uint32_t>(iart.size() + 1)) + iart + '\0'),
            std::string::npos);
  EXPECT_EQ(riff.err,
            "titlesmith-cli encode: the title's tag could not keep \"é\" (written as \"e\"), \"🎵\" (written as "
            "\"？\"): Shift-JIS cannot hold them (--id3 keeps the text whole)\n"
            "titlesmith-cli encode: the performer's tag could not keep \"é\" (written as \"e\"): Shift-JIS cannot "
            "hold it (--id3 keeps the text whole)\n");
}

TEST_F(EncodeCliTest, ExitCodes) {
  ts::test::WavSpec at48;
  at48.sampleRate = 48000;
  ts::test::WriteWav(P("48.wav"), at48);
  ts::test::WavSpec floating;
  floating.formatTag = 3;
  floating.bitsPerSample = 32;
  ts::test::WriteWav(P("float.wav"), floating);
  ts::test::WriteBytes(P("text.wav"), "not a recording");
  ts::test::WriteWav(P("ok.wav"), ts::test::WavSpec{});
  const std::vector<std::string> tags = {"--title", "T", "--performer", "P"};
  auto run = [&](std::vector<std::string> args, bool withTags = true) {
    args.insert(args.begin(), "encode");
    if (withTags) args.insert(args.end(), tags.begin(), tags.end());
    return RunProgram(TITLESMITH_CLI, args);
  };
  EXPECT_EQ(run({P("ok.wav")}).exitCode, 1);
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3")}, false).exitCode, 1);
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3"), "--kbps", "x"}).exitCode, 1);
  EXPECT_EQ(run({P("missing.wav"), P("o.mp3")}).exitCode, 2);
  EXPECT_EQ(run({P("text.wav"), P("o.mp3")}).exitCode, 2);
  EXPECT_EQ(run({P("float.wav"), P("o.mp3")}).exitCode, 2);
  const auto refused = run({P("48.wav"), P("o.mp3")});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("サンプリングレートが入力と出力で異なるため変換できません"), std::string::npos);
  EXPECT_EQ(run({P("ok.wav"), P("o.mp3"), "--rate", "44000"}).exitCode, 1);  // not a rate MP3 has
  EXPECT_FALSE(fs::exists(P("o.mp3")));
  EXPECT_EQ(run({P("ok.wav"), (dir / "none" / "o.mp3").string()}).exitCode, 4);
  EXPECT_EQ(run({P("48.wav"), P("o.mp3"), "--resample"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(P("o.mp3")));
  EXPECT_FALSE(fs::exists(P("48.tmp.wav")));
}

// The command run as the unprivileged user "nobody": the superuser reads and
// writes whatever the permission bits say.
ts::test::CommandResult RunAsNobody(const std::vector<std::string>& args) {
  std::string line = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + ts::test::ShellQuote(TITLESMITH_CLI);
  for (const std::string& a : args) line += " " + ts::test::ShellQuote(a);
  return ts::test::RunShellCommand(line);
}

// A recording's bytes with its "fmt " fields changed: channels, block align,
// bits per sample (offsets 22, 32, 34 of a plain PCM file).
std::string PatchedWav(std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits) {
  std::string b = ts::test::WavBytes(ts::test::WavSpec{});
  auto put16 = [&b](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  put16(22, channels);
  put16(32, blockAlign);
  put16(34, bits);
  return b;
}

const std::vector<std::string> kTags = {"--title", "T", "--performer", "P"};

std::vector<std::string> EncodeArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "encode");
  args.insert(args.end(), kTags.begin(), kTags.end());
  return args;
}

// Nothing is rounded to a rate MP3 has: the command says which values it
// takes and writes nothing.
TEST_F(EncodeCliTest, RatesMp3CannotCarryAreRefusedWithTheValuesItCarries) {
  ts::test::WriteWav(P("ok.wav"), ts::test::WavSpec{});
  const std::string mpeg1 = "32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or 320 kbit/s";
  const std::string rates = "8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {EncodeArgs({P("ok.wav"), P("o.mp3"), "--kbps", "1"}), "--kbps 1 cannot be written: at 44100 Hz MP3 carries " + mpeg1},
      {EncodeArgs({P("ok.wav"), P("o.mp3"), "--kbps", "999"}), "at 44100 Hz MP3 carries " + mpeg1},
      {EncodeArgs({P("ok.wav"), P("o.mp3"), "--kbps", "129"}), "--kbps 129 cannot be written"},
      {EncodeArgs({P("ok.wav"), P("o.mp3"), "--rate", "44000"}), "--rate 44000 cannot be written: MP3 carries " + rates},
      {EncodeArgs({P("ok.wav"), P("o.mp3"), "--rate", "22050", "--kbps", "192"}),
       "at 22050 Hz MP3 carries 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144 or 160 kbit/s"},
      {{"run", P("g.pdf"), "--hour", "1", "--encode", "acm", "--kbps", "8", P("ok.wav")},
       "--kbps 8 cannot be written: at 44100 Hz MP3 carries " + mpeg1},
      {{"run", P("g.pdf"), "--hour", "1", "--encode", "acm", "--rate", "44000", P("ok.wav")},
       "MP3 carries " + rates},
      {{"run", P("g.pdf"), "--hour", "1", "--encode", "library", "--kbps", "129", P("ok.wav")},
       "--kbps 129 cannot be written: MP3 carries 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, "
       "224, 256 or 320 kbit/s"},
  };
  for (const Case& c : cases) {
    const auto r = RunProgram(TITLESMITH_CLI, c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[4] << " " << c.args[5];
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "ok.wav");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Each reason a recording cannot be encoded is its own line, naming the file.
TEST_F(EncodeCliTest, TheRecordingsProblemIsNamed) {
  fs::create_directory(dir / "folder.wav");
  ts::test::WriteBytes(P("text.wav"), "not a recording at all");
  ts::test::WriteWav(P("locked.wav"), ts::test::WavSpec{});
  ::chmod(P("locked.wav").c_str(), 0);
  const std::string list = std::string("RIFF") + ts::test::U32Le(20) + "WAVE" + "LIST" + ts::test::U32Le(4) + "INFO";
  ts::test::WriteBytes(P("list.wav"), list);
  std::string shortFmt = std::string("RIFF") + ts::test::U32Le(20) + "WAVE" + "fmt " + ts::test::U32Le(4000);
  ts::test::WriteBytes(P("cut.wav"), shortFmt + std::string(10, '\0'));
  struct Case {
    const char* file;
    std::string said;
  } cases[] = {
      {"missing.wav", "missing.wav: no such file"},
      {"folder.wav", "folder.wav: is a folder, not a recording"},
      {"locked.wav", "locked.wav: cannot be read (Permission denied)"},
      {"text.wav", "text.wav: not a RIFF WAVE file: it begins with \"not \""},
      {"list.wav", "list.wav: the first chunk is \"LIST\", not \"fmt \""},
      {"cut.wav", "cut.wav: the \"fmt \" chunk claims 4000 bytes, but the file ends after 10"},
  };
  ::chmod(dir.c_str(), 0777);
  for (const Case& c : cases) {
    const auto r = RunAsNobody(EncodeArgs({P(c.file), P("o.mp3")}));
    EXPECT_EQ(r.exitCode, 2) << c.file;
    EXPECT_NE(r.err.find("titlesmith-cli encode: " + P(c.said.c_str())), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(P("o.mp3")));
}

// The converter's refusals say what it refuses, not the sample-rate text of
// the window's message box, which stands only where the rates differ.
TEST_F(EncodeCliTest, ConverterRefusalsSayWhy) {
  const std::string rateText = "サンプリングレートが入力と出力で異なるため変換できません";
  struct Case {
    const char* file;
    std::string bytes;
    std::string said;
  } cases[] = {
      {"six.wav", PatchedWav(6, 12, 16), "6 channels; the converter takes 1 or 2"},
      {"none.wav", PatchedWav(0, 0, 16), "0 channels; the converter takes 1 or 2"},
      {"twelve.wav", PatchedWav(2, 4, 12), "12-bit samples; the converter takes 8, 16 or 24 bits"},
      {"align.wav", PatchedWav(2, 3, 16), "block align 3, but 2 channels of 16 bits take 4 bytes a frame"},
  };
  for (const Case& c : cases) {
    ts::test::WriteBytes(P(c.file), c.bytes);
    const auto r = RunProgram(TITLESMITH_CLI, EncodeArgs({P(c.file), P("o.mp3")}));
    EXPECT_EQ(r.exitCode, 3) << c.file;
    EXPECT_NE(r.err.find(P(c.file) + ": the converter refuses it: the recording: " + c.said), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(rateText), std::string::npos) << r.err;
  }
  ts::test::WavSpec at48;
  at48.sampleRate = 48000;
  ts::test::WriteWav(P("48.wav"), at48);
  const auto rates = RunProgram(TITLESMITH_CLI, EncodeArgs({P("48.wav"), P("o.mp3")}));
  EXPECT_EQ(rates.exitCode, 3);
  EXPECT_NE(rates.err.find(P("48.wav") + ": " + rateText), std::string::npos) << rates.err;
  EXPECT_NE(rates.err.find("the recording is at 48000 Hz, the output at 44100 Hz"), std::string::npos) << rates.err;
  EXPECT_FALSE(fs::exists(P("o.mp3")));
}

// A recording folder that takes no new file: the resampled copy cannot be
// made beside the recording, and OUT (in a folder that takes files) is not
// what the message blames.
TEST_F(EncodeCliTest, AResampledCopyThatCannotBeWrittenIsNamedNotOut) {
  fs::create_directory(dir / "rec");
  fs::create_directory(dir / "out");
  ::chmod((dir / "out").c_str(), 0777);
  ts::test::WavSpec at48;
  at48.sampleRate = 48000;
  ts::test::WriteWav(dir / "rec" / "a.wav", at48);
  const std::string out = (dir / "out" / "a.mp3").string();
  const auto r = RunAsNobody(EncodeArgs({(dir / "rec" / "a.wav").string(), out, "--resample"}));
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find((dir / "rec" / "a.tmp.wav").string() + ": cannot be written (the resampled copy of " +
                       (dir / "rec" / "a.wav").string() + "): Permission denied"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(out), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

// OUT may carry the resampling temporary's own name: the finished MP3 is
// what stays there, not deleted with the temporary.
TEST_F(EncodeCliTest, AnOutputNamedLikeTheResamplingTemporaryIsKept) {
  ts::test::WavSpec at48;
  at48.sampleRate = 48000;
  ts::test::WriteWav(P("a.wav"), at48);
  const auto r = RunProgram(TITLESMITH_CLI, EncodeArgs({P("a.wav"), P("a.tmp.wav"), "--resample"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string b = ts::test::ReadBytes(P("a.tmp.wav"));
  ASSERT_GT(b.size(), 1000u);
  EXPECT_EQ(b.substr(8, 4), "RMP3");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // a.wav, a.tmp.wav
}

}  // namespace
