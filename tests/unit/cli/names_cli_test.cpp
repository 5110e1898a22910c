// titlesmith-cli names, run as a program on guides written by the test writer.
#include <random>

#include <gtest/gtest.h>

#include "guide_pdf_writer.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "test_files.h"

namespace {

namespace pdf = ts::guidepdf;

using CliRun = ts::test::CommandResult;

CliRun RunCli(const std::vector<std::string>& args) { return ts::test::RunProgram(TITLESMITH_CLI, args); }

std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// A guide of three hours: 2 tracks, 1 track, 2 tracks. It ends with a footer
// in the title column, as the service's guides do, which closes the last row.
class NamesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    guide_ = dir_ / "401.pdf";
    const std::vector<pdf::GuideHour> hours = {
        {S("1時"), {{S("夜明けの歌"), S("山田花子")}, {"Back/Forth", "AC/DC"}}},
        {S("2時"), {{"Song: Two", "Band"}}},
        {S("3時"), {{"T4", "P4"}, {"T5", "P5"}}},
    };
    ASSERT_TRUE(pdf::WriteFile(
        guide_, pdf::WriteGuidePdf(pdf::PagesFromHours(hours, pdf::GuideLayout::Positional, 2, S("※番組内容は変更になる場合があります")))));
  }

  ts::test::TempFolder folder_{"titlesmith-names-"};
  std::filesystem::path dir_ = folder_.path;
  std::filesystem::path guide_;
};

TEST_F(NamesCommand, PrintsTheListFromTheFirstHourWithTheDefaults) {
  const CliRun run = RunCli({"names", guide_.string()});
  EXPECT_EQ(run.exitCode, 0);
  // Characters a file name cannot hold arrive in their full-width forms.
  EXPECT_EQ(run.out,
            "山田花子 - 夜明けの歌.wav\n"
            "AC／DC - Back／Forth.wav\n"
            "Band - Song： Two.wav\n"
            "P4 - T4.wav\n"
            "P5 - T5.wav\n");
}

struct NamesCase {
  const char* what;
  std::vector<std::string> options;
  std::string expected;
};

class NamesOptionsTest : public NamesCommand, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(NamesOptionsTest, ComposesAsTheWindowDoes) {
  std::vector<std::string> args = {"names"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back(guide_.string());
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.exitCode, 0) << GetParam().what;
  EXPECT_EQ(run.out, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamesOptionsTest,
    ::testing::Values(
        // From hour 3 the list wraps to the guide's first track.
        NamesCase{"hour 3 wraps", {"--hour", "3", "--ext", ".mp3"},
                  "P4 - T4.mp3\nP5 - T5.mp3\n山田花子 - 夜明けの歌.mp3\nAC／DC - Back／Forth.mp3\n"
                  "Band - Song： Two.mp3\n"},
        NamesCase{"title first, no spaces, own separator",
                  {"--hour", "2", "--order", "title", "--separator", "＿", "--no-space"},
                  "Song： Two＿Band.wav\nT4＿P4.wav\nT5＿P5.wav\n夜明けの歌＿山田花子.wav\n"
                  "Back／Forth＿AC／DC.wav\n"},
        NamesCase{"extension without a dot, empty separator",
                  {"--hour", "2", "--ext", "wav", "--separator", ""},
                  "Band  Song： Twowav\nP4  T4wav\nP5  T5wav\n山田花子  夜明けの歌wav\n"
                  "AC／DC  Back／Forthwav\n"}),
    [](const ::testing::TestParamInfo<NamesCase>& tc) {
      std::string name;
      for (const char* p = tc.param.what; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
          name += *p;
      return name;
    });

TEST_F(NamesCommand, WrongUsageExitsWithOne) {
  const std::vector<std::vector<std::string>> wrong = {
      {"names"},
      {"names", guide_.string(), "--hour", "4"},  // the guide has three hours
      {"names", guide_.string(), "--hour", "0"},
      {"names", guide_.string(), "--hour", "two"},
      {"names", guide_.string(), "--hour"},
      {"names", guide_.string(), "--order", "artist"},
      {"names", guide_.string(), "--colour"},
      {"names", guide_.string(), guide_.string()},
  };
  for (const auto& args : wrong) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, 1) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
  }
}

TEST_F(NamesCommand, HelpAndTheEndOfOptions) {
  const CliRun help = RunCli({"names", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: titlesmith-cli names GUIDE.pdf", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunCli({"names", "-h", guide_.string()}).out, help.out);

  // A guide named "-x.pdf", given after "--"; options may come before it.
  const std::filesystem::path dashed = dir_ / "-x.pdf";
  std::filesystem::copy_file(guide_, dashed);
  const std::string shell = "cd " + ts::test::ShellQuote(dir_.string()) + " && " + ts::test::ShellQuote(TITLESMITH_CLI);
  const CliRun named = ts::test::RunShellCommand(shell + " names --hour 3 --ext .mp3 -- -x.pdf");
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out.substr(0, 24), "P4 - T4.mp3\nP5 - T5.mp3\n");
  const CliRun before = ts::test::RunShellCommand(shell + " names -x.pdf");
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_NE(before.err.find("unknown option -x.pdf"), std::string::npos) << before.err;
  const CliRun two = ts::test::RunShellCommand(shell + " names -- -x.pdf 401.pdf");
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_NE(two.err.find("one guide only"), std::string::npos) << two.err;
}

TEST_F(NamesCommand, TypedSeparatorAndExtensionTakeWindowsBestFit) {
  // é, « and ゔ have no code page 932 form of their own; 〜 has one here;
  // 😀 has no best fit at all and becomes "？" (a "?" is no part of a Windows
  // name), in the extension as in the separator.
  const CliRun run =
      RunCli({"names", "--hour", "2", "--separator", "«é〜»😀", "--ext", ".ゔ😀", guide_.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Band ≪e～≫？ Song： Two.ヴ？");
}

TEST_F(NamesCommand, AMissingGuideCannotBeOpened) {
  const CliRun run = RunCli({"names", (dir_ / "402.pdf").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
