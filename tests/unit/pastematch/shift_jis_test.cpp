// Code page 932 conversion: what the clipboard's text becomes as Shift-JIS
// bytes, and back.
#include "shift_jis.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

TEST(ShiftJisTest, JapaneseAndAsciiToCodePage932) {
  EXPECT_EQ(pm::sjis::FromUtf8("表ソ十"), "\x95\x5C\x83\x5C\x8F\x5C");
  // Code page 932 keeps the backslash and the tilde of ASCII.
  EXPECT_EQ(pm::sjis::FromUtf8("a\\~\r\n"), "a\\~\r\n");
  EXPECT_EQ(pm::sjis::FromUtf8("　￥"), "\x81\x40\x81\x8F");
  EXPECT_EQ(pm::sjis::FromUtf8("ｱ"), "\xB1");
  EXPECT_EQ(pm::sjis::FromUtf8(""), "");
}

// Characters that the two systems' code page 932 tables write differently
// unless told (Windows holds them only through a best fit, which would turn
// a character it cannot hold into another): both builds write them as
// glibc's table does, and read those bytes back as the same characters, so
// a pair of texts compares alike wherever Pastematch runs.
TEST(ShiftJisTest, DashesAndSignsAreWrittenAlikeOnEverySystem) {
  struct Case {
    const char* utf8;
    std::string sjis;
    const char* back;  // what the bytes read back as
  };
  const Case cases[] = {
      {"\xE3\x80\x9C", "\x81\x60", "\xEF\xBD\x9E"},  // WAVE DASH, read back as the FULLWIDTH TILDE
      {"\xE2\x80\x94", "\x81\x5C", "\xE2\x80\x95"},  // EM DASH, read back as the HORIZONTAL BAR
      {"\xE2\x88\x92", "\x81\x7C", "\xEF\xBC\x8D"},  // MINUS SIGN, read back as the FULLWIDTH HYPHEN-MINUS
      {"\xC2\xA2", "\x81\x91", "\xEF\xBF\xA0"},      // CENT SIGN, read back as the FULLWIDTH CENT SIGN
      {"\xEF\xBD\x9E", "\x81\x60", "\xEF\xBD\x9E"},  // the FULLWIDTH TILDE itself, as Windows' clipboard has it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pm::sjis::FromUtf8(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(pm::sjis::ToUtf8(c.sjis), c.back) << c.utf8;
  }
}

TEST(ShiftJisTest, WhatCodePage932CannotHoldIsKeptAsItself) {
  struct Case {
    const char* utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"a\xF0\x9F\x98\x80" "b", "a\xFD" "01F600b"},            // an emoji
      {"\xC3\xA9\xC3\xA8", "\xFD" "0000E9\xFD" "0000E8"},       // é è: two different characters
      {"\xF0\x9F\x98\x80表", "\xFD" "01F600\x95\x5C"},         // conversion goes on after it
      {"\xF4\x8F\xBF\xBF", "\xFD" "10FFFF"},                   // the last code point
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pm::sjis::FromUtf8(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(pm::sjis::ToUtf8(c.sjis), c.utf8) << c.utf8;
  }
  // Bytes that are not UTF-8 (a stray byte, a sequence cut short, a
  // surrogate, an overlong form) are still "?", one per byte that cannot
  // begin a sequence.
  EXPECT_EQ(pm::sjis::FromUtf8("a\xFF" "b\xE3\x81"), "a?b?");
  EXPECT_EQ(pm::sjis::FromUtf8("\xED\xA0\x80" "x\xC0\xAF"), "?x??");
}

TEST(ShiftJisTest, AMarkWithoutItsDigitsIsNoCharacter) {
  EXPECT_EQ(pm::sjis::ToUtf8("\xFD" "01F60"), "\xEF\xBF\xBD" "01F60");    // cut short
  EXPECT_EQ(pm::sjis::ToUtf8("\xFD" "01f600"), "\xEF\xBF\xBD" "01f600");  // not upper-case digits
  EXPECT_EQ(pm::sjis::ToUtf8("\xFD" "110000"), "\xEF\xBF\xBD" "110000");  // beyond Unicode
}

TEST(ShiftJisTest, BackToUtf8) {
  EXPECT_EQ(pm::sjis::ToUtf8("\x95\x5C\x83\x5C\x8F\x5C" "a\\\r\n"), "表ソ十a\\\r\n");
  EXPECT_EQ(pm::sjis::ToUtf8("\x81\x8F\x81\x5E"), "￥／");
}

TEST(ShiftJisTest, InvalidBytesBecomeReplacementCharacter) {
  EXPECT_EQ(pm::sjis::ToUtf8("a\x85\x40" "b"), "a\xEF\xBF\xBD" "b");  // unassigned pair: one U+FFFD
  EXPECT_EQ(pm::sjis::ToUtf8("a\x95"), "a\xEF\xBF\xBD");              // lead byte at the end
  // A stray lead byte before a line break does not swallow it.
  EXPECT_EQ(pm::sjis::ToUtf8("\x81\n" "x"), "\xEF\xBF\xBD\nx");
}

struct WalkCase {
  const char* name;
  std::string text;
  bool lead;                    // the first byte begins a two-byte character
  std::size_t firstCharLength;  // 1 for a lead byte with nothing after it
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class ShiftJisWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ShiftJisWalkTest, LeadBytesTakeTheNextByte) {
  const WalkCase& c = GetParam();
  EXPECT_EQ(pm::sjis::CharLength(c.text, 0), c.firstCharLength);
  EXPECT_EQ(pm::sjis::IsLeadByte(static_cast<unsigned char>(c.text[0])), c.lead);
}

// The edges of both lead-byte ranges, each followed by a 0x5C byte.
INSTANTIATE_TEST_SUITE_P(
    Edges, ShiftJisWalkTest,
    ::testing::Values(WalkCase{"byte_0x80", "\x80\x5C", false, 1}, WalkCase{"byte_0x81", "\x81\x5C", true, 2},
                      WalkCase{"byte_0x9F_saku", "\x9F\x5C", true, 2},  // 歃
                      WalkCase{"byte_0xA0", "\xA0\x5C", false, 1}, WalkCase{"byte_0xDF", "\xDF\x5C", false, 1},
                      WalkCase{"byte_0xE0_shun", "\xE0\x5C", true, 2},  // 濬
                      WalkCase{"byte_0xFB_inu", "\xFB\x5C", true, 2},   // 犾
                      WalkCase{"byte_0xFC", "\xFC\x5C", true, 2}, WalkCase{"byte_0xFD", "\xFD\x5C", false, 1},
                      WalkCase{"hyo", "\x95\x5C", true, 2}, WalkCase{"lead_at_the_end", "\x95", true, 1}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ShiftJisTest, EdgeCharactersConvert) {
  EXPECT_EQ(pm::sjis::ToUtf8("\x9F\x5C\xE0\x5C\xFB\x5C"), "歃濬犾");
  EXPECT_EQ(pm::sjis::FromUtf8("歃濬犾"), "\x9F\x5C\xE0\x5C\xFB\x5C");
}

TEST(ShiftJisTest, OutputLongerThanFirstGuessIsComplete) {
  // Each half-width katakana byte grows to three UTF-8 bytes.
  const std::string sjis(50000, '\xB1');
  const std::string utf8 = pm::sjis::ToUtf8(sjis);
  ASSERT_EQ(utf8.size(), 150000u);
  EXPECT_EQ(utf8.substr(utf8.size() - 3), "ｱ");
  EXPECT_EQ(pm::sjis::FromUtf8(utf8), sjis);
}

}  // namespace
