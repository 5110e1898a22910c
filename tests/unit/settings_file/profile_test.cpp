// The settings file layer: private-profile reading and writing on the bytes
// of the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/profile.h"
#include "unprivileged.h"

namespace fs = std::filesystem;
using ts::ProfileFile;

namespace {

// A folder of its own for each test, removed afterwards.
class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // The process id and a random number keep test programs that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("profile_test_" + std::to_string(::getpid()) + "_" + std::to_string(seed()));
    fs::create_directories(folder_);
    path_ = folder_ / "titlesmith.ini";
  }
  void TearDown() override {
    // One test takes the write permission off the folder, and without it an ordinary user could
    // not delete the file inside. The owner's rights therefore come back before the removal.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  void Put(const std::string& bytes) const {
    // Binary mode keeps \r\n and \n exactly as the test wrote them. Opening also empties the file,
    // so a second Put in one test replaces the first content.
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
  }
  // Reads the raw file without ProfileFile, so a write is checked independently of the reader. A
  // file that cannot be opened gives an empty string.
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
  fs::path path_;
};

// ---- integers and booleans ----------------------------------------------------

struct IntegerCase {
  // Becomes the last part of the test's name, so it must be unique in its list and hold only
  // letters, digits and underscores.
  const char* name;
  std::string stored;  // the value as it stands after "Key="
  std::int32_t expected;
};

class IntegerRead : public ProfileFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerRead, GivesTheNumberOrTheDefault) {
  Put("[Settings]\r\nOrder=" + GetParam().stored + "\r\n");
  // The default is 7 and no case stores a 7, so a result of 7 can only mean that the stored text
  // was refused.
  EXPECT_EQ(ProfileFile(path_).ReadInteger("Settings", "Order", 7), GetParam().expected);
}

// Decimal text must fit a signed 32-bit integer: 2147483647 is taken, 2147483648 gives the
// default. Hex text is taken as a 32-bit pattern instead, so 0xFFFFFFFF reads as -1, while
// 0x100000000 needs a 33rd bit and gives the default. A number must fill the whole value apart
// from the spaces around it, so "12abc" is not read as 12.
INSTANTIATE_TEST_SUITE_P(
    Values, IntegerRead,
    ::testing::Values(IntegerCase{"decimal", "42", 42}, IntegerCase{"spaces_around", " 42 ", 42},
                      IntegerCase{"negative", "-3", -3}, IntegerCase{"hex", "0x10", 16},
                      IntegerCase{"hex_capital_x_and_digits", "0XfF", 255},
                      IntegerCase{"hex_prefix_alone", "0x", 7}, IntegerCase{"hex_with_a_non_digit", "0x1g", 7},
                      IntegerCase{"digits_then_letters", "12abc", 7}, IntegerCase{"empty", "", 7},
                      IntegerCase{"a_word", "true", 7}, IntegerCase{"sign_alone", "-", 7},
                      IntegerCase{"space_inside", "1 2", 7}, IntegerCase{"largest", "2147483647", INT_MAX},
                      IntegerCase{"smallest", "-2147483648", INT_MIN},
                      IntegerCase{"beyond_32_bits", "2147483648", 7},
                      IntegerCase{"hex_32_bit_pattern", "0xFFFFFFFF", -1},
                      IntegerCase{"hex_beyond_32_bits", "0x100000000", 7},
                      IntegerCase{"hex_with_sign", "-0x10", 7}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileFileTest, BooleansAreIntegersAndAnyNumberButZeroIsTrue) {
  Put("[S]\nzero=0\none=1\nminus=-1\nhex=0x2\nword=yes\n");
  const ProfileFile ini(path_);
  // For the four numbers the default is the opposite of the expected answer, so a read that fell
  // back to it would fail the test.
  EXPECT_FALSE(ini.ReadBool("S", "zero", true));
  EXPECT_TRUE(ini.ReadBool("S", "one", false));
  EXPECT_TRUE(ini.ReadBool("S", "minus", false));
  EXPECT_TRUE(ini.ReadBool("S", "hex", false));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

// ---- texts and the file's structure -------------------------------------------

struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;  // "<default>" when the default comes back
};

class TextRead : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextRead, FindsTheValueThePrivateProfileFunctionsWould) {
  Put(GetParam().file);
  // The marker tells a key that was not found from a key with nothing after its equals sign, which
  // must come back as an empty string.
  EXPECT_EQ(ProfileFile(path_).ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
}

// Names match without regard to case or surrounding spaces, and the first match wins for keys and
// sections alike. In only_the_first_section_of_a_name the search ends with the first [Settings],
// which holds just A, so the Separator under [SETTINGS] is not found. The Shift-JIS cases need a
// reader that steps over whole characters: 0x5D alone is "]", and 0x41 and 0x61 alone are "A" and
// "a", so a bytewise reader would end the name early or match two different keys.
INSTANTIATE_TEST_SUITE_P(
    Files, TextRead,
    ::testing::Values(
        ReadCase{"crlf_lines", "[Settings]\r\nSeparator=~\r\nOrder=1\r\n", "Settings", "Separator", "~"},
        ReadCase{"lf_only_lines", "[Settings]\nSeparator=~\nOrder=1\n", "Settings", "Separator", "~"},
        ReadCase{"last_line_without_break", "[Settings]\nSeparator=~", "Settings", "Separator", "~"},
        ReadCase{"utf8_byte_order_mark", "\xEF\xBB\xBF[Settings]\r\nSeparator=~\r\n", "Settings", "Separator", "~"},
        ReadCase{"names_in_other_case", "[settings]\r\nSEPARATOR=~\r\n", "Settings", "Separator", "~"},
        ReadCase{"spaces_around_names_and_value", "  [ Settings ]  \r\n\t Separator \t=  a b  \r\n", "Settings",
                 "Separator", "a b"},
        ReadCase{"first_of_two_equal_keys", "[Settings]\r\nSeparator=1\r\nseparator=2\r\n", "Settings", "Separator",
                 "1"},
        ReadCase{"only_the_first_section_of_a_name", "[Settings]\r\nA=1\r\n[Other]\r\n[SETTINGS]\r\nSeparator=2\r\n",
                 "Settings", "Separator", "<default>"},
        ReadCase{"key_of_another_section", "[PdfSettings]\r\nSaveLocal=1\r\n[PdfSeetings]\r\n", "PdfSeetings",
                 "SaveLocal", "<default>"},
        ReadCase{"key_before_any_section", "Separator=1\r\n[Settings]\r\n", "Settings", "Separator", "<default>"},
        ReadCase{"comment_line", "[Settings]\r\n;Separator=x\r\nSeparator=y\r\n", "Settings", "Separator", "y"},
        ReadCase{"empty_value", "[Settings]\r\nSeparator=\r\n", "Settings", "Separator", ""},
        ReadCase{"equals_sign_in_value", "[Settings]\r\nNowBase=http://a.example/?x=1\r\n", "Settings", "NowBase",
                 "http://a.example/?x=1"},
        // "ゼ" is 0x83 0x5D: its second byte is no closing bracket.
        ReadCase{"shift_jis_section_name", "[\x83\x5D]\r\nA=1\r\n", "\x83\x5D", "A", "1"},
        // "ア" (0x83 0x41) and 0x83 0x61 are two characters, not one letter in two cases.
        ReadCase{"second_byte_is_not_a_letter", "[S]\r\n\x83\x61=1\r\n", "S", "\x83\x41", "<default>"},
        ReadCase{"missing_section", "[Other]\r\nSeparator=1\r\n", "Settings", "Separator", "<default>"},
        ReadCase{"empty_file", "", "Settings", "Separator", "<default>"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileFileTest, MissingFileGivesTheDefaults) {
  const ProfileFile ini(folder_ / "none.ini");
  EXPECT_EQ(ini.ReadString("Settings", "DefExt", ".wav"), ".wav");
  EXPECT_EQ(ini.ReadInteger("Settings", "Order", 3), 3);
  EXPECT_TRUE(ini.ReadBool("Settings", "Sort", true));
}

// An overlong value is shortened without falling back to the default: of 3000 bytes the first 2047
// come back.
TEST_F(ProfileFileTest, LongTextIsReadAsItsFirst2047Bytes) {
  const std::string long_text(3000, 'a');
  Put("[Settings]\r\nPdfPath=" + long_text + "\r\n");
  const std::string read = ProfileFile(path_).ReadString("Settings", "PdfPath", "");
  EXPECT_EQ(read, std::string(2047, 'a'));

  // A two-byte character that would be cut in two is left out whole.
  Put("[Settings]\r\nPdfPath=" + std::string(2046, 'a') + "\x82\xA0" + "bbb\r\n");
  // After 2046 letters one byte of the 2047 is left, too little for 0x82 0xA0, so the result is a
  // byte shorter than the limit.
  EXPECT_EQ(ProfileFile(path_).ReadString("Settings", "PdfPath", ""), std::string(2046, 'a'));
}

// One object is used throughout, made before the file exists. A copy of the file kept from an
// earlier read would give "none" or "1" where the new value is due.
TEST_F(ProfileFileTest, EveryReadOpensTheFileAgain) {
  const ProfileFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "K", "none"), "none");
  Put("[S]\r\nK=1\r\n");
  EXPECT_EQ(ini.ReadString("S", "K", "none"), "1");
  Put("[S]\r\nK=2\r\n");
  EXPECT_EQ(ini.ReadString("S", "K", "none"), "2");
}

// ---- writing ----------------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::string before;  // the file before; "<none>" when there is none
  const char* section;
  const char* key;
  std::string value;
  // Compared byte for byte, so line breaks, spaces and the byte order mark count as well as the
  // values.
  std::string after;
};

class Write : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Write, ChangesOnlyTheLineOfTheKey) {
  // Without a Put there is no file at all, so the write has to create it.
  if (GetParam().before != "<none>") Put(GetParam().before);
  ProfileFile ini(path_);
  ASSERT_TRUE(ini.WriteString(GetParam().section, GetParam().key, GetParam().value)) << ini.Error();
  EXPECT_EQ(Bytes(), GetParam().after);
}

// In a line whose value changes, everything up to the equals sign stays and the rest is written
// anew with \r\n: "  separator = old \n" becomes "  separator =new\r\n". A new key follows the
// last key of its section, ahead of comments and blank lines that lead to the next section. If the
// file's last line has no break, it gets one first, so "x=1" and "[B]" do not run together. A
// value stops at its first line break, which keeps the rest from turning into lines of its own.
INSTANTIATE_TEST_SUITE_P(
    Files, Write,
    ::testing::Values(
        WriteCase{"first_write_makes_the_file", "<none>", "Settings", "Separator", "-",
                  "[Settings]\r\nSeparator=-\r\n"},
        WriteCase{"value_replaced_in_its_line_the_rest_kept",
                  "; my notes\n[Other]\nx = 1\n\n[settings]\n  separator = old \nPdfPath=a\n", "Settings",
                  "Separator", "new", "; my notes\n[Other]\nx = 1\n\n[settings]\n  separator =new\r\nPdfPath=a\n"},
        WriteCase{"first_of_two_equal_keys_replaced", "[S]\r\nK=1\r\nK=2\r\n", "S", "k", "3", "[S]\r\nK=3\r\nK=2\r\n"},
        WriteCase{"new_key_after_the_last_key_of_its_section",
                  "[Settings]\r\nA=1\r\n; about Next\r\n\r\n[Next]\r\nB=2\r\n", "Settings", "C", "3",
                  "[Settings]\r\nA=1\r\nC=3\r\n; about Next\r\n\r\n[Next]\r\nB=2\r\n"},
        WriteCase{"new_key_in_an_empty_section", "[Settings]\r\n[Next]\r\n", "Settings", "C", "3",
                  "[Settings]\r\nC=3\r\n[Next]\r\n"},
        WriteCase{"new_section_at_the_end", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"file_ending_without_a_line_break", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"section_heading_ending_the_file", "[A]", "A", "y", "2", "[A]\r\ny=2\r\n"},
        WriteCase{"byte_order_mark_kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        WriteCase{"line_break_in_a_value_ends_it", "<none>", "S", "K", "one\r\n[Injected]\r\nX=1", "[S]\r\nK=one\r\n"},
        WriteCase{"shift_jis_value_as_bytes", "<none>", "Settings", "PdfPath", "/\x89\xB9\x8A\x79/\x95\x5C/",
                  "[Settings]\r\nPdfPath=/\x89\xB9\x8A\x79/\x95\x5C/\r\n"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileFileTest, HandEditedFileKeepsEveryOtherByteThroughASave) {
  // Mixes \r\n and \n, spaces before a break, comments and an unknown key, so a writer that tidied
  // the lines it passes over would show up in the comparison.
  const std::string edited =
      "; Titlesmith settings, edited by hand\r\n"
      "[ProgramOption]\r\n"
      "Top=10\r\n"
      "Left = 20\r\n"
      "\r\n"
      "[OtherTool]\n"
      "Colour=blue   \n"
      "; keep me\n"
      "[Settings]\r\n"
      "PdfPath=/old/\r\n"
      "Unknown=kept\r\n"
      "[PdfSettings]\r\n"
      "PastNum=1\r\n"
      "PastDate1=20011210\r\n"
      "PastDate5=20011231\r\n";
  Put(edited);
  ProfileFile ini(path_);
  ASSERT_TRUE(ini.WriteInteger("ProgramOption", "Top", 30));
  ASSERT_TRUE(ini.WriteInteger("ProgramOption", "Left", 40));
  ASSERT_TRUE(ini.WriteString("Settings", "PdfPath", "/new/"));
  ASSERT_TRUE(ini.WriteInteger("PdfSettings", "PastNum", 0));
  // The file has [PdfSettings] but no [PdfSeetings]. The two are different names, so this write
  // adds a new section at the end.
  ASSERT_TRUE(ini.WriteBool("PdfSeetings", "SaveLocal", true));
  EXPECT_EQ(Bytes(),
            "; Titlesmith settings, edited by hand\r\n"
            "[ProgramOption]\r\n"
            "Top=30\r\n"
            "Left =40\r\n"
            "\r\n"
            "[OtherTool]\n"
            "Colour=blue   \n"
            "; keep me\n"
            "[Settings]\r\n"
            "PdfPath=/new/\r\n"
            "Unknown=kept\r\n"
            "[PdfSettings]\r\n"
            "PastNum=0\r\n"
            "PastDate1=20011210\r\n"
            "PastDate5=20011231\r\n"
            "[PdfSeetings]\r\n"
            "SaveLocal=1\r\n");
}

TEST_F(ProfileFileTest, WrittenValuesReadBack) {
  ProfileFile ini(path_);
  ASSERT_TRUE(ini.WriteInteger("EncodeSettings", "Codec", -1));
  ASSERT_TRUE(ini.WriteInteger("EncodeSettings", "Frequency", INT_MIN));
  ASSERT_TRUE(ini.WriteBool("EncodeSettings", "DelWav", true));
  ASSERT_TRUE(ini.WriteString("Settings", "Separator", " - "));
  // The defaults here differ from the values written, so a value that was lost cannot pass for one
  // read back.
  EXPECT_EQ(ini.ReadInteger("EncodeSettings", "Codec", 0), -1);
  EXPECT_EQ(ini.ReadInteger("EncodeSettings", "Frequency", 0), INT_MIN);
  EXPECT_TRUE(ini.ReadBool("EncodeSettings", "DelWav", false));
  // Spaces around a value are not kept, as with every private-profile file.
  EXPECT_EQ(ini.ReadString("Settings", "Separator", ""), "-");
  // The file does hold the spaces of " - ": they are dropped on reading, not on writing.
  EXPECT_EQ(Bytes(), "[EncodeSettings]\r\nCodec=-1\r\nFrequency=-2147483648\r\nDelWav=1\r\n[Settings]\r\nSeparator= - \r\n");
}

// ---- writes that fail ------------------------------------------------------------

TEST_F(ProfileFileTest, ReadOnlyFolderFailsTheWriteAndLeavesTheFile) {
  Put("[Settings]\r\nSeparator=~\r\n");
  // Only the folder loses its write permission, not the file. That stops files from being created
  // or renamed in it, while the folder can still be listed for the check below.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ProfileFile ini(path_);
  bool written;
  {
    // Permission bits do not hold back root, so the write has to run without those rights for the
    // test to mean anything. The result is kept in a variable outside the block, and the checks
    // follow once the scope has ended.
    ts::test::ScopedUnprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    written = ini.WriteString("Settings", "Separator", "+");
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(ini.Error().empty());
  EXPECT_EQ(Bytes(), "[Settings]\r\nSeparator=~\r\n");
  // The settings file is the single entry, so the failed write left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFileTest, FolderThatIsMissingFailsTheWrite) {
  // The writer creates a missing file but not a missing folder.
  ProfileFile ini(folder_ / "missing" / "titlesmith.ini");
  EXPECT_FALSE(ini.WriteString("S", "K", "v"));
  EXPECT_FALSE(ini.Error().empty());
}

TEST_F(ProfileFileTest, FileThatCannotBeReadIsNotReplaced) {
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directory(path_);
  ProfileFile ini(path_);
  // An unreadable file reads like a missing one and gives the default. A write must not treat it
  // as empty in the same way, or it would put a new file in the place of what is there.
  EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
  EXPECT_FALSE(ini.WriteString("S", "K", "v"));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A process that dies in the middle of a save (killed at an arbitrary moment
// while it writes key after key) leaves a complete file: every line whole,
// each key with one of the values it had, the foreign lines as they were.
TEST_F(ProfileFileTest, CrashBetweenTwoKeysLeavesACompleteFile) {
  const std::string foreign = "; notes\r\n[OtherTool]\r\nColour=blue\r\n";
  Put(foreign);
  constexpr int kKeys = 20;
  // The fixed seed gives the same waiting times in every run. The point at which the kill hits the
  // writer still varies with the machine's timing.
  std::mt19937 random(12345);
  // The file is not reset between attempts, so from the second one on the child rewrites the file
  // that the last kill left.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child loops until it is killed. A failed write ends it with _exit, which runs no
    // destructors or exit handlers of the test program copied by fork.
    if (child == 0) {
      ProfileFile ini(path_);
      for (int round = 0;; ++round)
        for (int k = 0; k < kKeys; ++k)
          if (!ini.WriteString("Settings", "Key" + std::to_string(k), "round" + std::to_string(round))) _exit(1);
    }
    // Waits 5 to 44 milliseconds, so the kills fall at different points of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    ::kill(child, SIGKILL);
    // Waiting for the child's end makes sure that nothing is still writing when the file is read
    // below.
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only when a signal ended the child. After a failed write it would have left through
    // _exit(1), and the attempt would have proved nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    const std::string file = Bytes();
    // The foreign lines stand first and the writer adds its section behind them, so they must
    // still be the exact start of the file.
    ASSERT_EQ(file.compare(0, foreign.size(), foreign), 0) << file;
    ASSERT_TRUE(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0) << "cut file: " << file;
    const ProfileFile ini(path_);
    for (int k = 0; k < kKeys; ++k) {
      // A kill in the first round may come before this key was ever written. The default "round0"
      // lets a missing key pass, while a damaged value still fails below.
      const std::string value = ini.ReadString("Settings", "Key" + std::to_string(k), "round0");
      ASSERT_EQ(value.rfind("round", 0), 0u) << value;
      // "round" has five characters, so a value cut off before its number fails here.
      ASSERT_GT(value.size(), 5u) << value;
    }
    EXPECT_EQ(ini.ReadString("OtherTool", "Colour", ""), "blue");
  }
}

}  // namespace
