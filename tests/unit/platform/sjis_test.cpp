#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace ts::sjis;

namespace {

// Byte strings are written with explicit escapes: the file itself is UTF-8.
const std::string kHyou = "\x95\x5c";   // 表: second byte is a backslash
const std::string kSo = "\x83\x5c";     // ソ
const std::string kJuu = "\x8f\x5c";    // 十

TEST(SjisWalk, TwoByteCharactersAreNeverSplit) {
  // Lead bytes at both ends of both ranges, each with a 0x5C second byte:
  // 0x81 and 0xFC, 歃 (0x9F), 濬 (0xE0) and 犾 (0xFB).
  const std::string kEdges[] = {"\x81\x5c", "\x9f\x5c", "\xe0\x5c", "\xfb\x5c", "\xfc\x5c"};
  std::vector<std::string> characters{kHyou, kSo, kJuu};
  characters.insert(characters.end(), std::begin(kEdges), std::end(kEdges));
  for (const std::string& ch : characters) {
    const std::string text = ch + ch + "\\" + ch;
    // The only backslash at a character boundary is the free one at byte 4.
    EXPECT_EQ(FindChar(text, '\\'), 4u) << "after " << testing::PrintToString(ch);
    EXPECT_EQ(FindLastChar(text, '\\'), 4u) << "after " << testing::PrintToString(ch);
    EXPECT_EQ(NextChar(text, 0), 2u) << testing::PrintToString(ch);
    EXPECT_EQ(NextChar(text, 4), 5u);
    EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(ch[0])));
  }
}

TEST(SjisWalk, BytesJustOutsideTheLeadRangesAreOneByteCharacters) {
  // 0x80, 0xA0, 0xDF (half-width ﾟ) and 0xFD lie next to the lead ranges:
  // the 0x5C after them is a free backslash.
  for (const char* byte : {"\x80", "\xa0", "\xdf", "\xfd"}) {
    const std::string text = std::string(byte) + "\x5c" + byte + "\\";
    EXPECT_EQ(NextChar(text, 0), 1u) << testing::PrintToString(byte);
    EXPECT_EQ(FindChar(text, '\\'), 1u) << testing::PrintToString(byte);
    EXPECT_EQ(FindLastChar(text, '\\'), 3u) << testing::PrintToString(byte);
    EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(byte[0])));
  }
}

TEST(SjisWalk, NoFreeBackslashMeansNotFound) {
  EXPECT_EQ(FindChar(kHyou + kSo + kJuu, '\\'), std::string::npos);
  EXPECT_EQ(FindLastChar(kHyou, '\\'), std::string::npos);
}

TEST(SjisWalk, HalfWidthKatakanaAreOneByteCharacters) {
  const std::string text = "\xb1\\";  // ｱ then a backslash
  EXPECT_EQ(NextChar(text, 0), 1u);
  EXPECT_EQ(FindChar(text, '\\'), 1u);
}

TEST(SjisWalk, LeadByteAtTheEndStaysInside) {
  const std::string text = "a\x95";
  EXPECT_EQ(NextChar(text, 1), 2u);
  EXPECT_EQ(FindChar(text, '\\'), std::string::npos);
}

TEST(SjisWalk, FindMatchesOnlyAtBoundaries) {
  // "\x5c\x83" would match inside 表ソ (byte 1..2) were boundaries ignored.
  EXPECT_EQ(Find(kHyou + kSo, "\x5c\x83"), std::string::npos);
  EXPECT_EQ(Find("ab" + kSo + "cd", "cd"), 4u);
}

TEST(SjisWalk, LettersCompareWithoutCaseButSecondBytesDoNot) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("401.PDF", "401.pdf"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase(kHyou + "A.Wav", kHyou + "a.wAV"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("401.pdf", "402.pdf"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("401.pdf", "401.pdf "));
  // 0x95 0x41 and 0x95 0x61 are two different kanji, not one letter in two cases.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\x95\x41", "\x95\x61"));
}

struct RoundTrip {
  const char* name;
  std::string sjis;
  std::string utf8;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class SjisConversion : public testing::TestWithParam<RoundTrip> {};

TEST_P(SjisConversion, ConvertsBothWays) {
  const auto& c = GetParam();
  EXPECT_EQ(ToUtf8(c.sjis), c.utf8);
  EXPECT_EQ(FromUtf8(c.utf8), c.sjis);
}

INSTANTIATE_TEST_SUITE_P(
    Cp932, SjisConversion,
    testing::Values(RoundTrip{"ascii", "Take 1\\a~", "Take 1\\a~"},
                    RoundTrip{"kanji_with_5c", "\x95\x5c\x83\x5c\x8f\x5c", "表ソ十"},
                    RoundTrip{"range_edges_with_5c", "\x9f\x5c\xe0\x5c\xfb\x5c", "歃濬犾"},
                    RoundTrip{"halfwidth_katakana", "\xb1\xb2\xb3", "ｱｲｳ"},
                    RoundTrip{"nec_special", "\x87\x40\x87\x54", "①Ⅰ"},
                    RoundTrip{"ibm_extension", "\xfa\x40\xfa\x5c", "ⅰ纊"},
                    RoundTrip{"fullwidth_forms", "\x81\x5e\x81\x60\x81\x68", "／～”"},
                    RoundTrip{"empty", "", ""}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SjisConversion, NecSelectedIbmExtensionReadsAsTheSameCharacter) {
  // 纊 has two codes (NEC-selected 0xED40 and IBM 0xFA5C); both read as the
  // one character, and writing it back gives the IBM code, as Windows does.
  const std::string nec = "\xed\x40";
  EXPECT_EQ(ToUtf8(nec), "纊");
  EXPECT_EQ(FromUtf8("纊"), "\xfa\x5c");
}

TEST(SjisConversion, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUtf8("\xff"), "\xEF\xBF\xBD");
  // A lead byte whose partner cannot end a character: only the lead is lost.
  EXPECT_EQ(ToUtf8("\x95" " "), "\xEF\xBF\xBD" " ");
  // A lead byte cut off at the end of the text.
  EXPECT_EQ(ToUtf8("ab\x95"), "ab\xEF\xBF\xBD");
}

TEST(SjisConversion, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(FromUtf8("한"), "?");
  // Malformed UTF-8 degrades the same way, never fails.
  EXPECT_EQ(FromUtf8("x\xC3"), "x?");
  EXPECT_EQ(FromUtf8("\xE3\x81"), "?");
}

TEST(SjisConversion, TypedNamesTakeWindowsBestFit) {
  struct Case {
    const char* typed;
    std::string sjis;
  };
  const Case cases[] = {
      {"Beyoncé", "Beyonce"},
      {"ÄÖÜß", "AOUs"},
      {"©®²", "cR2"},
      {"«ゔ»", "\x81\xe1\x83\x94\x81\xe2"},  // ≪ヴ≫
      {"〜—−", "\x81\x60\x81\x5c\x81\x7c"},     // kept as glibc maps them: ～―－
      {"表ソ", "\x95\x5c\x83\x5c"},               // what code page 932 holds, as ever
      {"a😀한b", "a\x81\x48\x81\x48" "b"},          // no best fit: the full-width "？", never '?'
      {"été😀 ①～〜 テスト", "ete\x81\x48 \x87\x40\x81\x60\x81\x60 \x83\x65\x83\x58\x83\x67"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromUtf8BestFit(c.typed), c.sjis) << c.typed;
  }
  EXPECT_EQ(FromUtf16BestFit(u"Beyoncé«\U0001F600"), "Beyonce\x81\xe1\x81\x48");
  // Text that is not a typed name keeps "?" for them.
  EXPECT_EQ(FromUtf8("Beyoncé"), "Beyonc?");
}

TEST(SjisConversion, Utf16MatchesUtf8) {
  EXPECT_EQ(ToUtf16("\x95\x5c" "A"), u"表A");
  EXPECT_EQ(FromUtf16(u"表A"), "\x95\x5c" "A");
  EXPECT_EQ(FromUtf16(u"\U0001F600"), "?");
}

// What a typed text loses on its way to Shift-JIS: each character once, in
// order, with what the best fit writes instead.
TEST(SjisConversion, CharactersNotHeldAreNamedWithTheirBestFit) {
  using L = std::vector<ts::sjis::LostCharacter>;
  EXPECT_EQ(ts::sjis::CharactersNotHeld("夜空 - Sign ～①"), L{});
  EXPECT_EQ(ts::sjis::CharactersNotHeld("Café «été» 🎵🎵"),
            (L{{"é", "e"}, {"«", "≪"}, {"»", "≫"}, {"🎵", "？"}}));
  EXPECT_EQ(ts::sjis::CharactersNotHeld(std::string("bad \xFF")), (L{{"\uFFFD", "？"}}));
}

}  // namespace
