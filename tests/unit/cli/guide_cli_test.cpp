// titlesmith-cli run as a program: `guide` on guides written by the test
// writer prints exactly the table a load gives, and the exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "guide_pdf_writer.h"
#include "run_command.h"
#include "test_files.h"
#include "test_util.h"

namespace ts {
namespace {

namespace g = guidepdf;
using test::S;

using RunResult = test::CommandResult;

// Each test gets a temporary folder of its own. Guide writes a file there and hands back its path
// ready for a shell line, Run appends that to the program's path, and the test then compares exit
// code, standard output and standard error.
class CliTest : public ::testing::Test {
 protected:
  // arguments as the shell reads them.
  RunResult Run(const std::string& arguments) {
    // Only the program's path is quoted here. The arguments go to the shell untouched, so a caller
    // has to quote any path in them, as Guide does.
    return test::RunShellCommand(test::ShellQuote(TITLESMITH_CLI) + " " + arguments);
  }

  // The check is EXPECT and not ASSERT because gtest's ASSERT macros need a function that returns
  // void. After a failed write the quoted path is still returned and the test goes on.
  std::string Guide(const std::string& bytes, const char* name = "401.pdf") {
    std::filesystem::path p = dir / name;
    EXPECT_TRUE(g::WriteFile(p, bytes));
    return "'" + p.string() + "'";
  }

  // Members are initialized in the order they are declared, so temp has to stand before dir, which
  // reads its path.
  test::TempFolder temp{"guide_cli_test_"};
  std::filesystem::path dir = temp.path;
};

TEST_F(CliTest, GuidePrintsTheTableAsJson) {
  std::vector<g::GuideHour> hours = {
      {S("1時 ポップス"), {{S("夏の扉"), S("水野ひかり")}, {"AC/DC", "Say \"Hi\""}}},
      {S("2時 ジャズ"), {{S("ソナタ"), "What?"}, {"Back\\slash", "tab\there"}}}};
  // The layout is passed twice, to the pages and to the writer's options, and both have to agree.
  // Apart from its name, the output must be the same for either layout.
  for (g::GuideLayout layout : {g::GuideLayout::Positional, g::GuideLayout::Array}) {
    g::GuidePdfOptions o;
    o.layout = layout;
    RunResult r = Run("guide " + Guide(g::WriteGuidePdf(g::PagesFromHours(hours, layout, 1, "end"), o)));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const std::string layoutName = layout == g::GuideLayout::Array ? "array" : "positional";
    // "start" is an index into the flat track list: the first hour has two tracks, numbers 0 and
    // 1, so the second starts at 2. The slash, quotes, question mark and backslash come out
    // full-width, while the tab stays a tab and is escaped for JSON.
    EXPECT_EQ(r.out, "{\"layout\": \"" + layoutName +
                         "\", \"tracks\": ["
                         "{\"title\": \"夏の扉\", \"performer\": \"水野ひかり\"}, "
                         "{\"title\": \"AC／DC\", \"performer\": \"Say ”Hi”\"}, "
                         "{\"title\": \"ソナタ\", \"performer\": \"What？\"}, "
                         "{\"title\": \"Back￥slash\", \"performer\": \"tab\\there\"}], "
                         "\"hours\": [{\"start\": 0, \"label\": \"1時 ポップス\"}, "
                         "{\"start\": 2, \"label\": \"2時 ジャズ\"}]}\n");
  }
}

TEST_F(CliTest, FailingStreamIsReportedAndTheReadingGoesOn) {
  std::vector<g::GuidePage> pages = {{{g::ColumnHeader(), g::Row("A", "1")}},
                                     {{g::Row("lost", "0")}},
                                     {{g::Row("C", "3"), g::Note("end")}}};
  // Only the middle page is damaged. Its row "lost" must be missing while the rows before and
  // after it are still read.
  pages[1].damage = g::StreamDamage::CorruptData;
  RunResult r = Run("guide " + Guide(g::WriteGuidePdf(pages)));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "{\"layout\": \"positional\", \"tracks\": [{\"title\": \"A\", \"performer\": \"1\"}, "
            "{\"title\": \"C\", \"performer\": \"3\"}], \"hours\": [{\"start\": 0, \"label\": \"\"}]}\n");
  // The object number follows from how the writer numbers its objects, so a change there changes
  // this text too.
  EXPECT_EQ(r.err, "titlesmith-cli: stream of object 8 failed: corrupt compressed data (invalid block type)\n");
}

// A file that gives no track is no guide: guide and names say why and exit
// with the load's failure, printing nothing (guide once printed an empty
// table and names nothing, both exiting 0).
TEST_F(CliTest, AFileThatIsNoGuideExitsWithTheLoadsFailure) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  // The cases fail one step later each time: no bytes at all, bytes without a PDF header, and a
  // PDF header with no track list behind it.
  const Case cases[] = {
      {"403.pdf", "", "the file is empty"},
      {"402.pdf", "Titles of the night\n", "it is not a PDF file"},
      {"x.pdf", "%PDF-1.3\r\n%%EOF\r\n", "no track list was found in it"},
  };
  for (const Case& c : cases) {
    const std::string guide = Guide(c.bytes, c.name);
    const std::string path = (dir / c.name).string();
    // The trailing space belongs to the command, because Run joins the strings as they are.
    for (const char* command : {"guide ", "names "}) {
      RunResult r = Run(command + guide);
      EXPECT_EQ(r.exitCode, 3) << command << c.name;
      EXPECT_EQ(r.out, "") << command << c.name;
      EXPECT_EQ(r.err, "titlesmith-cli: '" + path + "' is no guide: " + c.why + "\n") << command << c.name;
    }
  }
}

TEST_F(CliTest, ExitCodes) {
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string errPart;
  };
  const std::string missing = "'" + (dir / "missing.pdf").string() + "'";
  const std::string large = Guide(g::WriteGuidePdf({{{g::ColumnHeader(), g::Row("A", "1")}}}), "large.pdf");
  // 64 << 20 is 67108864, the limit named in the expected message, so one byte more is the
  // smallest size that must be refused.
  std::filesystem::resize_file(dir / "large.pdf", (std::uintmax_t{64} << 20) + 1);  // sparse
  // Exit 1 stands for wrong usage, 2 for a guide that cannot be opened, and 3 for one that was
  // opened but gives no tracks. /dev/zero has no end, so that run returns only if the program
  // stops reading by itself.
  const Case cases[] = {
      {"no command", "", 1, "Usage"},
      {"unknown command", "frobnicate", 1, "unknown command"},
      {"guide without file", "guide", 1, "usage"},
      {"guide with two files", "guide a.pdf b.pdf", 1, "usage"},
      {"missing guide", "guide " + missing, 2, "cannot open the guide '" + (dir / "missing.pdf").string() + "': there is no such file"},
      {"folder as guide", "guide '" + dir.string() + "'", 2, "': it is a folder"},
      {"guide larger than 64 MiB", "guide " + large, 2, "': it is too large (the guide file is larger than 67108864 bytes)"},
      {"endless device", "guide /dev/zero", 2, "cannot open the guide '/dev/zero': it is too large"},
      {"object number not a number", "guide " + Guide("%PDF-1.3\r\nx 0 obj 5 endobj\r\n", "bad.pdf"), 3,
       "ended early: 'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST_F(CliTest, GuideWithoutReadPermission) {
  const std::string guide = Guide(g::WriteGuidePdf({{{g::ColumnHeader(), g::Row("A", "1")}}}));
  std::filesystem::permissions(dir / "401.pdf", std::filesystem::perms::none);
  // Root reads every file: the program then runs as the unprivileged user.
  const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Run is not used because the user switch has to come before the program's path.
  RunResult r = test::RunShellCommand(as + test::ShellQuote(TITLESMITH_CLI) + " guide " + guide);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("': no permission to read it"), std::string::npos) << r.err;
}

// --help prints the command's usage; "--" ends the options, so a guide whose
// name begins with "-" can be given.
TEST_F(CliTest, GuideHelpAndTheEndOfOptions) {
  // The returned path is dropped: it is a full path and so would not begin with a dash, which is
  // what these cases are about.
  Guide(g::WriteGuidePdf(g::PagesFromHours({{"1", {{"Title", "Singer"}}}}, g::GuideLayout::Positional, 1, "end")),
        "-x.pdf");
  // The program runs inside the folder so that the bare name "-x.pdf" finds the guide.
  const std::string in = "cd " + test::ShellQuote(dir.string()) + " && " + test::ShellQuote(TITLESMITH_CLI);
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string outPart;  // empty: nothing on standard output
    std::string errPart;
  };
  // The arguments begin with a space because they are appended directly to the program's path.
  // After "--" even "--help" is a file name, and as no such file exists the run ends with 2, not
  // 0.
  const Case cases[] = {
      {"--help", " guide --help", 0, "usage: titlesmith-cli guide GUIDE.pdf", ""},
      {"-h", " guide -h", 0, "--help prints this text", ""},
      {"a guide after --", " guide -- -x.pdf", 0, "{\"title\": \"Title\", \"performer\": \"Singer\"}", ""},
      {"--help after -- is a guide's name", " guide -- --help", 2, "", "cannot open the guide '--help'"},
      {"a dash name before --", " guide -x.pdf", 1, "", "unknown option -x.pdf"},
      {"two guides after --", " guide -- -x.pdf -x.pdf", 1, "", "one guide only"},
  };
  for (const Case& c : cases) {
    const RunResult r = test::RunShellCommand(in + c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    // An empty part demands an empty stream. Searching for an empty string would succeed on any
    // output and check nothing.
    if (c.outPart.empty()) EXPECT_EQ(r.out, "") << c.name;
    else EXPECT_NE(r.out.find(c.outPart), std::string::npos) << c.name << ": " << r.out;
    if (c.errPart.empty()) EXPECT_EQ(r.err, "") << c.name;
    else EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST_F(CliTest, HelpListsTheCommands) {
  RunResult r = Run("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("guide GUIDE.pdf"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace ts
