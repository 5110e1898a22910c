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
#include <vector>
#include <array>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "test_files.h"
#include "unprivileged.h"

namespace fs = std::filesystem;
using ts::ProfileFile;

namespace {

// A folder of its own for each test, removed afterwards.
class ProfileFileTest : public ::testing::Test {
 protected:
  // Replaces the whole file. Binary mode keeps CR and LF as given, and the stream closes on
  // return, so the bytes are in the file before the next read.
  void Put(const std::string& bytes) const {
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
  }
  std::string Bytes() const { return ts::test::ReadBytes(path_); }
  // The order of these three members matters: each is initialised from the one before it, and the
  // folder object is destroyed last.
  ts::test::TempFolder temp_{"profile_test_"};
  fs::path folder_ = temp_.path;
  // Only the name is made here. A test that does not call Put starts without a settings file.
  fs::path path_ = folder_ / "titlesmith.ini";
};

// ---- integers and booleans ----------------------------------------------------

struct IntegerCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string stored;  // the value as it stands after "Key="
  // 7 is the default the test passes in, and no case stores it, so an expected 7 means the text
  // was refused as a number.
  std::int32_t expected;
};

class IntegerRead : public ProfileFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerRead, GivesTheNumberOrTheDefault) {
  // The stored text goes in as it is, so spaces and signs reach the parser untouched.
  Put("[Settings]\r\nOrder=" + GetParam().stored + "\r\n");
  EXPECT_EQ(ProfileFile(path_).ReadInteger("Settings", "Order", 7), GetParam().expected);
  // ProfileFile and ProfileReader must agree on each value, since either may read the same
  // settings.
  EXPECT_EQ(ts::ProfileReader(path_).ReadInteger("Settings", "Order", 7), GetParam().expected);
}

// Decimal texts must fit a signed 32-bit integer: 2147483647 is read, 2147483648 gives the
// default. Hexadecimal texts may fill all 32 bits and are taken as a bit pattern, so 0xFFFFFFFF is
// -1, but they take no sign and no 33rd bit. A number with anything after it is refused whole, not
// read up to the first bad character.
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
  // The defaults here are the opposite of the stored values, so a right answer cannot come from
  // falling back. The word that is no number is asked with both defaults to show that it follows
  // them.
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
  // The whole file, byte for byte, with its own line breaks.
  std::string file;
  const char* section;
  const char* key;
  std::string expected;  // "<default>" when the default comes back
};

class TextRead : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextRead, FindsTheValueThePrivateProfileFunctionsWould) {
  Put(GetParam().file);
  // The marker default tells a key that is absent from one that is there with an empty value: the
  // first gives "<default>", the second "".
  EXPECT_EQ(ProfileFile(path_).ReadString(GetParam().section, GetParam().key, "<default>"), GetParam().expected);
  // The load's reader, which parses the file once, finds the same.
  EXPECT_EQ(ts::ProfileReader(path_).ReadString(GetParam().section, GetParam().key, "<default>"),
            GetParam().expected);
}

// Names are matched without regard to ASCII case and trimmed of spaces and tabs, and the first
// match wins for sections as for keys: a key standing only in a second [SETTINGS] is not found.
// Values are trimmed first and then lose one matching pair of quotes, so = " - " keeps its inner
// spaces while ""x"" keeps its inner quotes. Shift-JIS characters count as units, so a second byte
// is never taken for a bracket or a letter.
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
        ReadCase{"double_quotes_removed", "[Settings]\r\nSeparator=\"x\"\r\n", "Settings", "Separator", "x"},
        ReadCase{"single_quotes_removed", "[Settings]\r\nSeparator='x'\r\n", "Settings", "Separator", "x"},
        ReadCase{"quotes_keep_the_spaces_inside", "[Settings]\r\nSeparator= \" - \" \r\n", "Settings", "Separator",
                 " - "},
        ReadCase{"only_one_pair_removed", "[Settings]\r\nSeparator=\"\"x\"\"\r\n", "Settings", "Separator",
                 "\"x\""},
        ReadCase{"quotes_that_do_not_match_stay", "[Settings]\r\nSeparator=\"x'\r\n", "Settings", "Separator",
                 "\"x'"},
        ReadCase{"quote_at_one_end_stays", "[Settings]\r\nSeparator=x\"\r\n", "Settings", "Separator", "x\""},
        ReadCase{"a_quote_alone_stays", "[Settings]\r\nSeparator=\"\r\n", "Settings", "Separator", "\""},
        ReadCase{"empty_quotes_are_empty", "[Settings]\r\nSeparator=''\r\n", "Settings", "Separator", ""},
        ReadCase{"quotes_inside_stay", "[Settings]\r\nPdfName=a\"b\"c\r\n", "Settings", "PdfName", "a\"b\"c"},
        ReadCase{"empty_file", "", "Settings", "Separator", "<default>"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileFileTest, MissingFileGivesTheDefaults) {
  const ProfileFile ini(folder_ / "none.ini");
  // A file that is not there is no error for a reader: each type falls back to the default given.
  EXPECT_EQ(ini.ReadString("Settings", "DefExt", ".wav"), ".wav");
  EXPECT_EQ(ini.ReadInteger("Settings", "Order", 3), 3);
  EXPECT_TRUE(ini.ReadBool("Settings", "Sort", true));
}

TEST_F(ProfileFileTest, LongTextIsReadAsItsFirst2047Bytes) {
  const std::string long_text(3000, 'a');
  Put("[Settings]\r\nPdfPath=" + long_text + "\r\n");
  // The text is cut without an error, so a caller cannot tell from the result that 953 bytes are
  // missing.
  const std::string read = ProfileFile(path_).ReadString("Settings", "PdfPath", "");
  EXPECT_EQ(read, std::string(2047, 'a'));

  // A two-byte character that would be cut in two is left out whole.
  Put("[Settings]\r\nPdfPath=" + std::string(2046, 'a') + "\x82\xA0" + "bbb\r\n");
  // The two bytes of the character are the 2047th and the 2048th. The limit falls between them, so
  // the text ends after 2046 bytes instead of with half a character.
  EXPECT_EQ(ProfileFile(path_).ReadString("Settings", "PdfPath", ""), std::string(2046, 'a'));
}

TEST_F(ProfileFileTest, TheLoadReaderReadsTheFileOnce) {
  Put("[S]\r\nK=1\r\n");
  // The file is parsed here, in the constructor. The Put that follows comes too late for this
  // object: K keeps its old value and L, which is only in the new text, is not found.
  const ts::ProfileReader ini(path_);
  Put("[S]\r\nK=2\r\nL=3\r\n");
  EXPECT_EQ(ini.ReadString("S", "K", "none"), "1");
  EXPECT_EQ(ini.ReadString("S", "L", "none"), "none");
  EXPECT_EQ(ts::ProfileReader(folder_ / "none.ini").ReadInteger("S", "K", 5), 5);
}

TEST_F(ProfileFileTest, EveryReadOpensTheFileAgain) {
  // Made before the file exists, and never told of the changes: the object keeps the path and no
  // contents, the opposite of ProfileReader above.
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
  // The whole file expected afterwards, so a change to a foreign line or a line break shows as
  // well.
  std::string after;
};

class Write : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Write, ChangesOnlyTheLineOfTheKey) {
  // Without Put there is no file at all, which is not the same start as an empty one.
  if (GetParam().before != "<none>") Put(GetParam().before);
  ProfileFile ini(path_);
  ASSERT_TRUE(ini.WriteString(GetParam().section, GetParam().key, GetParam().value)) << ini.Error();
  EXPECT_EQ(Bytes(), GetParam().after);
}

// A replaced line keeps everything up to its equals sign, with the spelling and spaces found
// there; the rest becomes the new value and CR LF, so "  separator = old \n" turns into "
// separator =new\r\n". A new key goes after its section's last key, before any comments that
// follow, and a new section at the end of the file. A file without a final line break gets one
// first. A value ends at its first line break, so it cannot add lines of its own.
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
  // Mixes CR LF with bare LF, spaces before an equals sign, trailing spaces, a comment and an
  // unknown key: details that reading and rewriting the file as plain key and value pairs would
  // lose.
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
  // "PdfSeetings" is a name of its own, not "PdfSettings", so this write adds a new section at the
  // end.
  ASSERT_TRUE(ini.WriteBool("PdfSeetings", "SaveLocal", true));
  // Only the four lines written to differ, and one section is added. The past dates stay although
  // PastNum is now 0: writing the count does not remove the keys it counts.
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
  // The spaces do go into the file, as the last check on the bytes shows; it is reading that trims
  // them.
  ASSERT_TRUE(ini.WriteString("Settings", "Separator", " - "));
  EXPECT_EQ(ini.ReadInteger("EncodeSettings", "Codec", 0), -1);
  EXPECT_EQ(ini.ReadInteger("EncodeSettings", "Frequency", 0), INT_MIN);
  EXPECT_TRUE(ini.ReadBool("EncodeSettings", "DelWav", false));
  // Spaces around a value are not kept, as with every private-profile file.
  EXPECT_EQ(ini.ReadString("Settings", "Separator", ""), "-");
  EXPECT_EQ(Bytes(), "[EncodeSettings]\r\nCodec=-1\r\nFrequency=-2147483648\r\nDelWav=1\r\n[Settings]\r\nSeparator= - \r\n");
}

// ---- writes that fail ------------------------------------------------------------

TEST_F(ProfileFileTest, ReadOnlyFolderFailsTheWriteAndLeavesTheFile) {
  Put("[Settings]\r\nSeparator=~\r\n");
  // Read and enter for all, write for none: no file can be created or renamed in the folder,
  // though the settings file's own mode is unchanged.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ProfileFile ini(path_);
  bool written;
  {
    // The superuser passes over permission bits, so the write is made inside this scope. The
    // result is kept outside it for the checks that follow.
    ts::test::ScopedUnprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    written = ini.WriteString("Settings", "Separator", "+");
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(ini.Error().empty());
  EXPECT_EQ(Bytes(), "[Settings]\r\nSeparator=~\r\n");
  // The settings file alone is left: a failed write leaves no temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFileTest, FolderThatIsMissingFailsTheWrite) {
  // The folder is never made, and a write does not make it: the call fails and gives a reason.
  ProfileFile ini(folder_ / "missing" / "titlesmith.ini");
  EXPECT_FALSE(ini.WriteString("S", "K", "v"));
  EXPECT_FALSE(ini.Error().empty());
}

TEST_F(ProfileFileTest, FileThatCannotBeReadIsNotReplaced) {
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directory(path_);
  ProfileFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
  // Reading may fall back to a default, but writing may not treat an unreadable file as an empty
  // one, or the save would throw away what was there.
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
  // The fixed seed repeats the same waits on each run; where in a write the signal lands still
  // depends on the machine.
  std::mt19937 random(12345);
  // The file is not reset between attempts, so each later child starts from whatever the killed
  // one before it left.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child has no way out of its loop but the signal or a failed write. It leaves by _exit,
    // which runs no destructors, so the test folder it shares with the parent is not removed under
    // the parent.
    if (child == 0) {
      ProfileFile ini(path_);
      for (int round = 0;; ++round)
        for (int k = 0; k < kKeys; ++k)
          if (!ini.WriteString("Settings", "Key" + std::to_string(k), "round" + std::to_string(round))) _exit(1);
    }
    // Between 5 and 44 milliseconds, so the attempts stop the writer at different points.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    ::kill(child, SIGKILL);
    // Waiting for the child to be gone ensures that nothing writes while the file is read. A child
    // that ended by _exit(1) was not signalled and fails the check below.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    const std::string file = Bytes();
    // The program's section is added after the foreign lines, so these must still open the file
    // unchanged.
    ASSERT_EQ(file.compare(0, foreign.size(), foreign), 0) << file;
    ASSERT_TRUE(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0) << "cut file: " << file;
    const ProfileFile ini(path_);
    for (int k = 0; k < kKeys; ++k) {
      // The child may be killed before it first writes this key, so a missing key reads as
      // "round0", a text the checks below accept.
      const std::string value = ini.ReadString("Settings", "Key" + std::to_string(k), "round0");
      ASSERT_EQ(value.rfind("round", 0), 0u) << value;
      // "round" alone has 5 characters; a longer value has at least the first digit of its round.
      ASSERT_GT(value.size(), 5u) << value;
    }
    EXPECT_EQ(ini.ReadString("OtherTool", "Colour", ""), "blue");
  }
}


// ---- the whole save in one write ---------------------------------------------------

// The writes of a whole save, in its order: every key of the program, the
// past dates, SaveLocal in its own section, PastPath after it.
std::vector<std::array<std::string, 3>> SaveWrites(int pastDates) {
  // The order is part of the data: new keys and sections are added in the order they are written,
  // so another order would give other bytes.
  std::vector<std::array<std::string, 3>> w = {
      {"ProgramOption", "Top", "107"},   {"ProgramOption", "Left", "192"},  {"ProgramOption", "Width", "536"},
      {"ProgramOption", "Height", "412"}, {"Settings", "PdfPath", "/new/"},  {"Settings", "CopyOption", "-1"},
      {"Settings", "isEncode", "1"},      {"Settings", "DefExt", ".wav"},    {"Settings", "AutoExt", "1"},
      {"Settings", "Separator", "-"},     {"Settings", "noSpace", "0"},      {"Settings", "Order", "1"},
      {"Settings", "Sort", "1"},          {"Settings", "AutoDetect", "0"},   {"EncodeSettings", "Frequency", "44100"},
      {"EncodeSettings", "AvgBytesPerSec", "16000"}, {"EncodeSettings", "Resample", "0"},
      {"EncodeSettings", "Codec", "0"},   {"EncodeSettings", "DelWav", "0"},
      {"PdfSettings", "PastNum", std::to_string(pastDates)}};
  // The remainder keeps the last part to one digit, so each date has 8 characters: the first is
  // 20011211, the tenth 20011210.
  for (int i = 1; i <= pastDates; ++i) w.push_back({"PdfSettings", "PastDate" + std::to_string(i), "2001121" + std::to_string(i % 10)});
  // PastPath comes after the write to "PdfSeetings" and so has to go back into the earlier
  // section, after that section's last key, instead of to the end of the file.
  for (auto& kv : std::vector<std::array<std::string, 3>>{{"PdfSettings", "NowBase", "http://a.example/weekly/proglist/"},
                                                         {"PdfSettings", "LastBase", "http://a.example/weekly/proglist2/"},
                                                         {"PdfSettings", "PastDownload", "0"},
                                                         {"PdfSettings", "PastBase", "http://a.example/hack/kirivoxpdf/"},
                                                         {"PdfSettings", "PdfName", "%date%/%date%_%channel%.pdf"},
                                                         {"PdfSeetings", "SaveLocal", "1"},
                                                         {"PdfSettings", "PastPath", ""}})
    w.push_back(kv);
  return w;
}

struct SaveCase {
  const char* name;
  std::string before;  // "<none>": no file yet
  int pastDates;
};

class OneWriteSave : public ProfileFileTest, public ::testing::WithParamInterface<SaveCase> {};

// The same save made key by key (each key a read and a rewrite of the file,
// as the private-profile functions do it) and made whole in one write give
// the same bytes.
TEST_P(OneWriteSave, GivesTheBytesOfTheKeyByKeySave) {
  const fs::path keyByKey = folder_ / "key_by_key.ini";
  if (GetParam().before != "<none>") {
    Put(GetParam().before);
    fs::copy_file(path_, keyByKey);
  }
  ProfileFile each(keyByKey);
  ts::ProfileWriter whole(path_);
  // Both get the same writes in the same order. The first rewrites its file at each call, while
  // the second only gathers the changes and puts them in the file at Commit.
  for (const auto& [section, key, value] : SaveWrites(GetParam().pastDates)) {
    ASSERT_TRUE(each.WriteString(section, key, value)) << each.Error();
    whole.WriteString(section, key, value);
  }
  ASSERT_TRUE(whole.Commit()) << whole.Error();
  EXPECT_EQ(Bytes(), ts::test::ReadBytes(keyByKey));
}

// Starts that make placing a key hard: a file with nothing but a byte order mark, last lines
// without a break or with a lone CR, a section named twice, keys above any heading that belong to
// no section, comments between the last key and the next heading. The expected bytes are not
// listed, since the key-by-key save supplies them.
INSTANTIATE_TEST_SUITE_P(
    Files, OneWriteSave,
    ::testing::Values(
        SaveCase{"no_file_yet", "<none>", 2},
        SaveCase{"empty_file", "", 0},
        SaveCase{"byte_order_mark_alone", "\xEF\xBB\xBF", 1},
        SaveCase{"hand_edited",
                 "; Titlesmith settings, edited by hand\r\n[ProgramOption]\r\nTop=10\r\nLeft = 20\r\n\r\n"
                 "[OtherTool]\nColour=blue   \n; keep me\n[Settings]\r\nPdfPath=/old/\r\nUnknown=kept\r\n"
                 "[PdfSettings]\r\nPastNum=1\r\nPastDate1=20011210\r\nPastDate5=20011231\r\n",
                 3},
        SaveCase{"foreign_keys_and_dates_above_past_num",
                 "; kept by hand\r\n[Settings]\r\nSeparator=~\r\nTheme=dark\r\n\r\n[OtherProgram]\nKey=value\n"
                 "[PdfSettings]\r\nPastNum=1\r\nPastDate1=20011203\r\nPastDate2=20011210\r\nPastDate7=20020121\r\n",
                 1},
        SaveCase{"names_in_other_case_and_spaces",
                 "[settings]\n  separator = old \nPDFPATH=a\n[pdfsettings]\r\npastnum = 2\r\n", 2},
        SaveCase{"section_twice_only_the_first_counts",
                 "[Settings]\r\nSort=0\r\n[Other]\r\nx=1\r\n[SETTINGS]\r\nOrder=5\r\nPdfPath=/second/\r\n", 0},
        SaveCase{"last_line_key_without_break", "[Settings]\r\nAutoDetect=1", 0},
        SaveCase{"last_line_foreign_without_break", "[OtherTool]\r\nColour=red", 2},
        SaveCase{"empty_section_ending_the_file", "[PdfSeetings]", 0},
        SaveCase{"comments_after_the_last_key", "[Settings]\r\nSort=1\r\n; about encoding\r\n\r\n[EncodeSettings]\r\n", 0},
        SaveCase{"keys_before_any_section", "Top=5\r\nSort=0\r\n[ProgramOption]\r\n", 0},
        SaveCase{"lone_carriage_return_at_the_end", "[Other]\r\nx=1\r", 0},
        SaveCase{"shift_jis_names_and_values", "[\x83\x5D]\r\n\x95\x5C=\x89\xB9\r\n[Settings]\r\nPdfPath=/\x95\x5C/\r\n", 1}),
    [](const auto& c) { return std::string(c.param.name); });

// Files put together at random from the lines people and programs write,
// with writes at random: the one-write save stays byte for byte the
// key-by-key one.
TEST(ProfileDocument, RandomFilesAndWritesMatchTheKeyByKeyResult) {
  // A fixed seed, so a round that fails can be run again with the same file.
  std::mt19937 random(2024);
  // The same name in two spellings, here and among the keys, makes writes meet lines in another
  // case. PastDate1 and PastDate10 show a match that stops at the shorter name.
  const std::vector<std::string> sections = {"Settings", "settings", "PdfSettings", "PdfSeetings", "Other", "S"};
  const std::vector<std::string> keys = {"Top", "top", "PdfPath", "PastDate1", "PastDate10", "K", "x"};
  const std::vector<std::string> breaks = {"\r\n", "\n", "\r\n", ""};
  // The generator is captured by reference, so each pick moves the one shared sequence on.
  auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
  for (int round = 0; round < 300; ++round) {
    std::string file = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
    // 0 to 11 lines; with 0 the file is empty or holds only the byte order mark.
    const int lines = static_cast<int>(random() % 12);
    for (int l = 0; l < lines; ++l) {
      // Headings, comments and blank lines take one chance in six each, key lines the other three.
      // Keys may come before the first heading, and headings may repeat.
      switch (random() % 6) {
        case 0: file += "[" + pick(sections) + "]"; break;
        case 1: file += "; note"; break;
        case 2: file += ""; break;
        default: file += (random() % 3 == 0 ? "  " : "") + pick(keys) + (random() % 2 ? " = " : "=") + "v" +
                         std::to_string(l);
      }
      // Only the last line may go without a break. An empty break elsewhere would join two lines
      // into one.
      file += l + 1 == lines ? pick(breaks) : (random() % 3 == 0 ? "\n" : "\r\n");
    }
    std::string expected = file;
    ts::profile::Document document(file);
    const int writes = 1 + static_cast<int>(random() % 10);
    for (int w = 0; w < writes; ++w) {
      const std::string section = pick(sections), key = pick(keys), value = "w" + std::to_string(w);
      // SetValue takes the whole text and gives back a new one, so the text is parsed afresh for
      // each write. The document is parsed once and changed in place, and has to keep the same
      // view of its lines.
      expected = ts::profile::SetValue(expected, section, key, value);
      document.Set(section, key, value);
      // Looking the key up after each write shows a difference at the write that made it, not only
      // in the final text.
      ASSERT_EQ(document.Find(section, key), ts::profile::FindValue(expected, section, key));
    }
    ASSERT_EQ(document.Text(), expected) << "file: " << file;
  }
}

// ---- texts that Shift-JIS cannot hold ----------------------------------------------

struct TextCase {
  const char* name;
  std::string text;  // UTF-8
  // False means EncodeText has to store something other than the plain Shift-JIS conversion, which
  // would lose characters.
  bool shiftJis;     // whether it is stored as Shift-JIS
};

class StoredText : public ProfileFileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(StoredText, ComesBackWholeThroughTheFile) {
  const std::string stored = ts::profile::EncodeText(GetParam().text);
  // Compares the choice of form without fixing what the other form looks like; only the way back
  // through DecodeText has to give the same text.
  EXPECT_EQ(stored == ts::sjis::FromUtf8(GetParam().text), GetParam().shiftJis);
  ts::ProfileWriter writer(path_);
  writer.WriteString("Settings", "PdfPath", stored);
  ASSERT_TRUE(writer.Commit()) << writer.Error();
  EXPECT_EQ(ts::profile::DecodeText(ts::ProfileReader(path_).ReadString("Settings", "PdfPath", "")),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(TextCase{"ascii", "/home/user/pdf/", true},
                      TextCase{"japanese", "/録音/番組表/", true},
                      TextCase{"e_acute", "/home/user/Café/", false},
                      TextCase{"japanese_and_e_acute", "/録音/Café/", false},
                      TextCase{"korean", "/home/user/음악/", false},
                      TextCase{"emoji", "/home/user/\xF0\x9F\x8E\xB5/", false},
                      TextCase{"empty", "", true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ProfileText, ShiftJisValuesReadAsTheyAlwaysWere) {
  // What other programs and older versions wrote: plain Shift-JIS, also
  // with bytes that are no UTF-8.
  EXPECT_EQ(ts::profile::DecodeText("/\x98\x5E\x89\xB9/"), "/録音/");
  // Backslashes in an old Windows path are ordinary bytes and start no escape.
  EXPECT_EQ(ts::profile::DecodeText("c:\\pdf\\"), "c:\\pdf\\");
}

// ---- where the save goes, and who may make it ---------------------------------------

using ts::test::ReadBytes;

// Counts the folder's direct entries, a link as one entry of its own, so a leftover temporary
// raises the number.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// One whole save of a single key. The write is only gathered; Commit touches the file, and its
// result is the one given back. The error text is copied out after success too.
bool SaveSeparator(const fs::path& path, const std::string& value, std::string* error = nullptr) {
  ts::ProfileWriter writer(path);
  writer.WriteString("Settings", "Separator", value);
  const bool ok = writer.Commit();
  if (error) *error = writer.Error();
  return ok;
}

struct LinkCase {
  // Also steers the test: two of the names are compared in its body, so renaming a case there
  // changes what is set up.
  const char* name;
  const char* link;    // the settings file's name: a link, relative to the program folder
  const char* target;  // what the link holds
  const char* file;    // the file it ends at, relative to the test folder
};

class SaveThroughLink : public ProfileFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SaveThroughLink, WritesTheLinkedFileAndKeepsTheLink) {
  const fs::path program = folder_ / "program";
  const fs::path dotfiles = folder_ / "dotfiles";
  fs::create_directories(program);
  fs::create_directories(dotfiles / "sub");
  const fs::path file = folder_ / GetParam().file;
  // In this one case the link points at nothing yet, and the save has to create the file at the
  // link's end, not in place of the link.
  const bool fileThere = std::string(GetParam().name) != "link_to_a_file_not_yet_made";
  if (fileThere) {
    std::ofstream(file, std::ios::binary) << "; mine\r\n[Settings]\r\nSeparator=~\r\n";
    // Owner only, narrower than the usual mode of a new file, so a replacement that did not take
    // over the mode would show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  }
  const fs::path link = program / GetParam().link;
  // The target is stored as plain text and counts from the folder the link is in: "../dotfiles"
  // here starts from the program folder.
  fs::create_symlink(GetParam().target, link);
  if (std::string(GetParam().name) == "link_to_a_link")
    fs::create_symlink("../titlesmith.ini", dotfiles / "sub" / "hop.ini");

  std::string error;
  ASSERT_TRUE(SaveSeparator(link, "+", &error)) << error;
  // Renaming a new file over the link's own path would leave a plain file here and the linked one
  // unchanged. The link must survive with the same text.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path(GetParam().target));
  EXPECT_EQ(ReadBytes(file), fileThere ? "; mine\r\n[Settings]\r\nSeparator=+\r\n" : "[Settings]\r\nSeparator=+\r\n");
  if (fileThere) {
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  // No temporary left anywhere, and nothing new beside the link.
  EXPECT_EQ(EntriesIn(program), 1u);
  EXPECT_EQ(EntriesIn(dotfiles), 2u);  // the file and "sub"
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughLink,
    ::testing::Values(LinkCase{"relative_link", "titlesmith.ini", "../dotfiles/titlesmith.ini", "dotfiles/titlesmith.ini"},
                      LinkCase{"link_to_a_link", "titlesmith.ini", "../dotfiles/sub/hop.ini", "dotfiles/titlesmith.ini"},
                      LinkCase{"link_to_a_file_not_yet_made", "titlesmith.ini", "../dotfiles/titlesmith.ini",
                               "dotfiles/titlesmith.ini"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ProfileFileTest, AbsoluteLinkIsFollowedToo) {
  const fs::path real = folder_ / "real.ini";
  std::ofstream(real, std::ios::binary) << "[Settings]\r\nSeparator=~\r\n";
  // The settings path itself is the link this time, and its target is a full path, which must not
  // be joined to the link's folder.
  fs::create_symlink(real, path_);
  ASSERT_TRUE(SaveSeparator(path_, "+"));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadBytes(real), "[Settings]\r\nSeparator=+\r\n");
  // The linked file and the link; the save adds no third entry.
  EXPECT_EQ(EntriesIn(folder_), 2u);
}

class SaveKeepsMode : public ProfileFileTest, public ::testing::WithParamInterface<fs::perms> {};

TEST_P(SaveKeepsMode, OfTheFileItReplaces) {
  Put("[Settings]\r\nSeparator=~\r\n");
  fs::permissions(path_, GetParam());
  ASSERT_TRUE(SaveSeparator(path_, "+"));
  // A file replaced by a new one takes the new one's mode unless the old mode is set again, so the
  // exact bits are compared.
  EXPECT_EQ(fs::status(path_).permissions(), GetParam());
  EXPECT_EQ(Bytes(), "[Settings]\r\nSeparator=+\r\n");
}

// 0600, 0640, 0664 and 0744. With a umask of 022 a newly created file cannot get the group write
// bit of 0664, so that mode has to be set explicitly.
INSTANTIATE_TEST_SUITE_P(
    Modes, SaveKeepsMode,
    ::testing::Values(fs::perms::owner_read | fs::perms::owner_write,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                          fs::perms::others_read,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read));

TEST_F(ProfileFileTest, NewFileGetsTheUsualMode) {
  // The mask belongs to the whole process, so it is set to a known value and put back after the
  // save. A new file's 0666 less 022 gives the 0644 expected below.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(SaveSeparator(path_, "+"));
  ::umask(mask);
  EXPECT_EQ(fs::status(path_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(ProfileFileTest, SaveKeepsTheOwnerWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another user";
  Put("[Settings]\r\nSeparator=~\r\n");
  // Gives the file to another user and group. A replacement made by the superuser would belong to
  // the superuser unless the save hands it back.
  ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(SaveSeparator(path_, "+"));
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

struct ReadOnlyCase {
  const char* name;
  fs::perms file;
  bool readOnlyFolder;
  // Used only to skip the case: when the tests run as the superuser, the file Put makes is already
  // another user's for the save.
  bool anotherUsersFile;  // the file is the superuser's, the save the unprivileged user's
};

class ReadOnlySave : public ProfileFileTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

// A file the user may not write is left as it is, also when the folder
// would take a new file in its place.
TEST_P(ReadOnlySave, FailsAndReplacesNothing) {
  if (GetParam().anotherUsersFile && ::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  const std::string before = "[Settings]\r\nSeparator=~\r\n";
  Put(before);
  fs::permissions(path_, GetParam().file);
  // The folder's mode is set last, after the file is in place. An open folder would let the user
  // swap in a new file, so there the save has to heed the file's own permissions.
  fs::permissions(folder_, GetParam().readOnlyFolder ? fs::perms::owner_read | fs::perms::owner_exec |
                                                           fs::perms::group_read | fs::perms::group_exec |
                                                           fs::perms::others_read | fs::perms::others_exec
                                                     : fs::perms::all);
  bool saved;
  std::string error;
  {
    // Only the save runs in this scope. The mode, contents and entries are checked after it has
    // ended.
    ts::test::ScopedUnprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    saved = SaveSeparator(path_, "+", &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  // Contents, mode and number of entries together show that the file was neither written, nor
  // replaced, nor left with a temporary beside it.
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(fs::status(path_).permissions(), GetParam().file);
  EXPECT_EQ(EntriesIn(folder_), 1u);
}

// The first two cases have a folder that would allow a replacement and a file the user may not
// write. The third is the reverse: the file could be written in place, but no new file can be made
// beside it, and the save fails instead of writing over the old bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadOnlySave,
    ::testing::Values(
        ReadOnlyCase{"read_only_file_in_open_folder",
                     fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false, false},
        ReadOnlyCase{"someone_elses_file_in_open_folder",
                     fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                     false, true},
        ReadOnlyCase{"writable_file_in_read_only_folder", fs::perms::all, true, false}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
