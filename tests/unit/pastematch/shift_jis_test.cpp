// Code page 932 conversion: what the clipboard's text becomes as Shift-JIS
// bytes, and back.
#include "shift_jis.h"

#include <gtest/gtest.h>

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

TEST(ShiftJisTest, WhatCodePage932CannotHoldBecomesQuestionMark) {
  EXPECT_EQ(pm::sjis::FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");         // an emoji, one "?" per character
  EXPECT_EQ(pm::sjis::FromUtf8("\xC3\xA9\xE2\x82\xAC"), "??");             // é €
  EXPECT_EQ(pm::sjis::FromUtf8("a\xFF" "b\xE3\x81"), "a?b?");              // not UTF-8; cut short at the end
  EXPECT_EQ(pm::sjis::FromUtf8("\xF0\x9F\x98\x80表"), "?\x95\x5C");        // conversion goes on after a "?"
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

TEST(ShiftJisTest, OutputLongerThanFirstGuessIsComplete) {
  // Each half-width katakana byte grows to three UTF-8 bytes.
  const std::string sjis(50000, '\xB1');
  const std::string utf8 = pm::sjis::ToUtf8(sjis);
  ASSERT_EQ(utf8.size(), 150000u);
  EXPECT_EQ(utf8.substr(utf8.size() - 3), "ｱ");
  EXPECT_EQ(pm::sjis::FromUtf8(utf8), sjis);
}

}  // namespace
