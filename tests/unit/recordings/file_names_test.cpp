/*
 * Checks how a track's target file name is composed from performer, title and name rule, and how
 * an extension is found, replaced or cut. Two tables of cases drive the parameterised tests: each
 * row is fed to the functions and the result compared byte for byte. Names and extensions are held
 * as Shift-JIS bytes while recording paths stay native, so several cases use characters whose
 * second byte looks like a path separator. The closing tests cover the step from a native path to
 * a Shift-JIS extension.
 */
#include "recordings/file_names.h"

#include <gtest/gtest.h>

#include "track_fixtures.h"

#include "platform/sjis.h"

namespace ts {
namespace {

// The pad goes on both sides of the separator: the defaults turn "P" and "T" into "P", " ", "-", "
// ", "T", ".wav". Arguments are positional, so a case that changes only the separator must spell
// out the four before it.
NameRule Rule(bool titleFirst = false, std::string pad = " ", std::string ext = ".wav",
              bool autoExt = true, std::string separator = "-") {
  NameRule rule;
  rule.titleFirst = titleFirst;
  rule.separatorPad = std::move(pad);
  rule.extension = std::move(ext);
  rule.autoExt = autoExt;
  rule.separator = std::move(separator);
  return rule;
}

// The cases are brace-initialised in member order. Swapping two of the string members would still
// compile but feed the wrong values.
struct ComposeCase {
  const char* what;
  NameRule rule;
  std::string performer, title;
  // With autoExt on, a path given here decides the extension even when it has none: "/rec/x"
  // yields "P - T", not "P - T.wav".
  std::string sourcePath;  // UTF-8 native path, empty = no recording
  std::string expected;
};

class ComposeTargetNameTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTargetNameTest, ComposesName) {
  const ComposeCase& c = GetParam();
  TrackEntry track;
  track.Performer = c.performer;
  track.Title = c.title;
  // No such file is created, so the extension has to come from the path's text alone.
  track.SourcePath = c.sourcePath;
  EXPECT_EQ(ComposeTargetName(track, c.rule), c.expected) << c.what;
}

// Where a letter that is also a hex digit follows an escape, the literal is split, as in "\x5E"
// "DC"; joined, the escape would swallow the letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeTargetNameTest,
    ::testing::Values(
        ComposeCase{"defaults", Rule(), "P", "T", "", "P - T.wav"},
        ComposeCase{"no spaces", Rule(false, ""), "P", "T", "", "P-T.wav"},
        ComposeCase{"title first", Rule(true), "P", "T", "", "T - P.wav"},
        ComposeCase{"other separator", Rule(false, " ", ".wav", true, "_"), "P", "T", "", "P _ T.wav"},
        ComposeCase{"empty title", Rule(), "P", "", "", "P - .wav"},
        ComposeCase{"empty title and performer", Rule(), "", "", "", " - .wav"},
        ComposeCase{"auto extension keeps the recording's case", Rule(), "P", "T", "/rec/x.WAV",
                    "P - T.WAV"},
        ComposeCase{"auto extension, recording without extension", Rule(), "P", "T", "/rec/x",
                    "P - T"},
        ComposeCase{"a dot in the recording's folder is no extension", Rule(), "P", "T",
                    "/rec.d/x", "P - T"},
        ComposeCase{"auto extension off ignores the recording", Rule(false, " ", ".wav", false),
                    "P", "T", "/rec/x.mp3", "P - T.wav"},
        ComposeCase{"auto extension on without recording uses Edit3", Rule(false, " ", ".aiff"),
                    "P", "T", "", "P - T.aiff"},
        ComposeCase{"extension without dot appended as typed", Rule(false, " ", "wav"), "P", "T",
                    "", "P - Twav"},
        // A separator the file system cannot take in a name becomes full-width,
        // as the guide's texts do: "/" would make the name a path.
        ComposeCase{"slash separator becomes full-width", Rule(false, " ", ".wav", true, "/"), "P", "T", "",
                    "P \x81\x5E T.wav"},
        ComposeCase{"slash separator without spaces", Rule(false, "", ".wav", true, "/"), "P", "T", "",
                    "P\x81\x5ET.wav"},
        ComposeCase{"every forbidden character of a separator", Rule(false, "", ".wav", true, "<\\:|>"), "P",
                    "T", "", "P\x81\x83\x81\x8F\x81\x46\x81\x62\x81\x84T.wav"},
        // 表 is 0x95 0x5C: its second byte is no "\" and stays.
        ComposeCase{"double-byte separator unchanged", Rule(false, " ", ".wav", true, "\x95\x5C"), "P", "T", "",
                    "P \x95\x5C T.wav"},
        // "AC／DC" as the guide reader leaves it (full-width solidus 0x81 0x5E).
        ComposeCase{"Shift-JIS bytes pass unchanged", Rule(), "AC\x81\x5E" "DC", "T", "",
                    "AC\x81\x5E" "DC - T.wav"}),
    ts::testing::CaseName());

struct ExtensionCase {
  std::string name;
  // Includes the dot, so "name." gives "." while a name without one gives "".
  std::string extension;   // ExtensionOf(name)
  // Without an extension to replace, the new one is appended: "P - T" becomes "P - T.mp3".
  std::string replacedBy;  // the name with its extension replaced by ".mp3"
};

class ExtensionRuleTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionRuleTest, FindsAndReplacesExtension) {
  const ExtensionCase& c = GetParam();
  EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name;
  EXPECT_EQ(ReplaceExtension(c.name, ".mp3"), c.replacedBy) << c.name;
}

// The last dot counts, and only after the last "\", "/" or ":", so "a.b:c" has no extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionRuleTest,
    ::testing::Values(
        ExtensionCase{"P - T.wav", ".wav", "P - T.mp3"},
        ExtensionCase{"P - Vol.2", ".2", "P - Vol.mp3"},
        ExtensionCase{"P - T", "", "P - T.mp3"},
        ExtensionCase{"a.tar.gz", ".gz", "a.tar.mp3"},
        ExtensionCase{"name.", ".", "name.mp3"},
        ExtensionCase{"dir.x\\name", "", "dir.x\\name.mp3"},
        ExtensionCase{"dir.x/name", "", "dir.x/name.mp3"},
        ExtensionCase{"C:name", "", "C:name.mp3"},
        ExtensionCase{"a.b:c", "", "a.b:c.mp3"},
        ExtensionCase{"dir\\x.y\\name.wav", ".wav", "dir\\x.y\\name.mp3"},
        // 表 is 0x95 0x5C: its second byte is not a "\", so ".b表c" is the extension.
        ExtensionCase{"a.b\x95\x5C" "c", ".b\x95\x5C" "c", "a.mp3"},
        ExtensionCase{"", "", ".mp3"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& tc) {
      // Test names must be unique within the suite. "dir.x\name" and "dir.x/name" both shrink to
      // "dirxname"; the index keeps them apart as Name5_dirxname and Name6_dirxname.
      std::string name = "Name" + std::to_string(tc.index) + "_";
      // GoogleTest takes only ASCII letters, digits and underscores in a name, so other bytes are
      // dropped; the empty name leaves just "Name11_".
      for (char c : tc.param.name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
      return name;
    });

// The dot goes with the extension.
TEST(ExtensionRule, ReplacementWithEmptyExtensionCutsIt) {
  EXPECT_EQ(ReplaceExtension("P - T.wav", ""), "P - T");
}

TEST(ExtensionRule, NativePathExtensionIsConvertedToShiftJis) {
  EXPECT_EQ(ExtensionOfPath(std::filesystem::path(u8"/録音/テイク.WAV")), ".WAV");
  EXPECT_EQ(ExtensionOfPath(std::filesystem::path(u8"/録音.d/テイク")), "");
  // An extension of non-ASCII characters arrives as Shift-JIS bytes.
  EXPECT_EQ(ExtensionOfPath(std::filesystem::path(u8"/r/x.表")), sjis::FromUtf8(".表"));
  // Unlike ExtensionOfPath, this one keeps the path's own encoding.
  EXPECT_EQ(NativeExtensionOf(std::filesystem::path(u8"/r/x.表")), ".表");
}

}  // namespace
}  // namespace ts
