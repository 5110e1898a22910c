// The normalisation on Shift-JIS bytes, and the byte comparison after it.
#include "normalize.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Shift-JIS codes of the characters the cases use.
#define FW_SPACE "\x81\x40"  // 　
#define YEN "\x81\x8F"       // ￥
#define SLASH "\x81\x5E"     // ／
#define COLON "\x81\x46"     // ：
#define SEMI "\x81\x47"      // ；
#define STAR "\x81\x96"      // ＊
#define QUEST "\x81\x48"     // ？
#define RDQUO "\x81\x68"     // ”
#define LT "\x81\x83"        // ＜
#define GT "\x81\x84"        // ＞
#define BAR "\x81\x62"       // ｜
#define HYO "\x95\x5C"       // 表, second byte is a backslash
#define SO "\x83\x5C"        // ソ, second byte is a backslash
#define JU "\x8F\x5C"        // 十, second byte is a backslash
#define CHOON "\x81\x5B"     // ー, second byte is "["
#define MINUS "\x81\x7C"     // −, second byte is "|"
#define FW_A "\x82\x81"      // ａ, second byte 0x81 like the first byte of 　

struct Case {
  const char* name;
  bool removeSpaces;
  bool convert;
  std::string in;
  std::string out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NormalizeTest : public ::testing::TestWithParam<Case> {};

TEST_P(NormalizeTest, GivesExpectedBytes) {
  const Case& c = GetParam();
  EXPECT_EQ(pm::Normalize(c.in, c.removeSpaces, c.convert), c.out);
}

const Case kCases[] = {
    // Group A: spaces and line breaks.
    {"half_width_space", true, false, "A B", "AB"},
    {"full_width_space", true, false, "A" FW_SPACE "B", "AB"},
    {"many_spaces_mixed", true, false, " A " FW_SPACE FW_SPACE " B  ", "AB"},
    {"crlf_line_breaks", true, false, "one\r\ntwo\r\nthree\r\n", "onetwothree"},
    {"lone_cr_and_lf", true, false, "a\rb\nc", "abc"},
    {"fw_space_bytes_across_characters_stay", true, false, FW_A "@", FW_A "@"},
    {"space_taken_by_lead_byte_stays", true, false, "\x95 x", "\x95 x"},
    {"nothing_to_remove", true, false, HYO SO "abc", HYO SO "abc"},
    {"empty_text", true, true, "", ""},
    {"option_off_keeps_spaces", false, false, "A B\r\n", "A B\r\n"},
    {"conversion_alone_keeps_spaces", false, true, "A B\r\n", "A B\r\n"},

    // Group B, steps 5-10: doubled characters collapse, single ones stay.
    {"ampersand_pair", false, true, "A&&B", "A&B"},
    {"ampersand_run", false, true, "A&&&&&B", "A&B"},
    {"single_ampersand", false, true, "A&B&C", "A&B&C"},
    {"hyphen_run", false, true, "a---b--c-d", "a-b-c-d"},
    {"paren_run", false, true, "(((x)", "(x)"},
    {"apostrophe_run", false, true, "rock''n'''roll", "rock'n'roll"},
    {"bracket_run", false, true, "[[[x]]", "[x]]"},
    {"separated_pairs_stay", false, true, "&-&-(", "&-&-("},
    {"two_double_quotes", false, true, "x\"\"y", "x" RDQUO "y"},
    {"five_double_quotes", false, true, "x\"\"\"\"\"y", "x" RDQUO "y"},

    // Group B, steps 11-20: each forbidden character to its full-width form.
    {"backslash", false, true, "a\\b", "a" YEN "b"},
    {"slash", false, true, "a/b", "a" SLASH "b"},
    {"colon", false, true, "a:b", "a" COLON "b"},
    {"semicolon", false, true, "a;b", "a" SEMI "b"},
    {"asterisk", false, true, "a*b", "a" STAR "b"},
    {"question_mark", false, true, "a?b", "a" QUEST "b"},
    {"double_quote", false, true, "a\"b", "a" RDQUO "b"},
    {"less_than", false, true, "a<b", "a" LT "b"},
    {"greater_than", false, true, "a>b", "a" GT "b"},
    {"vertical_bar", false, true, "a|b", "a" BAR "b"},
    {"all_forbidden_in_a_row", false, true, "\\/:;*?\"<>|", YEN SLASH COLON SEMI STAR QUEST RDQUO LT GT BAR},
    {"every_occurrence_and_no_collapse", false, true, "//a::", SLASH SLASH "a" COLON COLON},

    // Character boundaries: second bytes of two-byte characters never match.
    {"hyo_so_ju_untouched", false, true, HYO SO JU, HYO SO JU},
    {"free_backslash_after_hyo", false, true, HYO "\\", HYO YEN},
    {"free_backslash_after_so_ju", false, true, SO "\\" JU "\\\\", SO YEN JU YEN YEN},
    {"choon_before_bracket_not_a_run", false, true, CHOON "[", CHOON "["},
    {"choon_pair_untouched", false, true, CHOON CHOON "[[", CHOON CHOON "["},
    {"minus_sign_not_a_bar", false, true, MINUS "|", MINUS BAR},
    {"half_width_katakana_is_one_byte", false, true, "\xB1\\\xB2", "\xB1" YEN "\xB2"},
    {"lead_byte_at_end_stays", false, true, "\\\x95", YEN "\x95"},
    // The edges of both lead-byte ranges, each followed by 0x5C: a lead byte
    // takes it as its second byte (歃 0x9F5C, 濬 0xE05C, 犾 0xFB5C), a byte
    // next to a range leaves it a free backslash.
    {"edge_0x80_is_one_byte", false, true, "\x80\x5C", "\x80" YEN},
    {"edge_0x81_leads", false, true, "\x81\x5C", "\x81\x5C"},
    {"edge_0x9F_leads", false, true, "\x9F\x5C", "\x9F\x5C"},
    {"edge_0xA0_is_one_byte", false, true, "\xA0\x5C", "\xA0" YEN},
    {"edge_0xDF_is_one_byte", false, true, "\xDF\x5C", "\xDF" YEN},
    {"edge_0xE0_leads", false, true, "\xE0\x5C", "\xE0\x5C"},
    {"inner_0xFB_leads", false, true, "\xFB\x5C", "\xFB\x5C"},
    {"edge_0xFC_leads", false, true, "\xFC\x5C", "\xFC\x5C"},
    {"edge_0xFD_is_one_byte", false, true, "\xFD\x5C", "\xFD" YEN},

    // Both groups, A before B.
    {"both_groups", true, true, "A B\r\n&&C" FW_SPACE "/" HYO, "AB&C" SLASH HYO},
    {"spaces_between_doubles_removed_first", true, true, "& & -\r\n-", "&-"},
};

INSTANTIATE_TEST_SUITE_P(Steps, NormalizeTest, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(NormalizeTest, LongRunsStayLinear) {
  // A large paste of nothing but doubled characters must not take
  // quadratic time; a megabyte of each step's pattern finishes at once.
  std::string text(1 << 20, '&');
  text += std::string(1 << 20, ' ');
  text += std::string(1 << 20, '/');
  const std::string out = pm::Normalize(text, true, true);
  std::string expected = "&";
  for (int i = 0; i < (1 << 20); ++i) expected += SLASH;
  EXPECT_EQ(out, expected);
}

struct CompareCase {
  const char* name;
  std::string first;
  std::string second;
  pm::Comparison expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, LengthsFirstThenBytes) {
  EXPECT_EQ(pm::Compare(GetParam().first, GetParam().second), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompareTest,
    ::testing::Values(CompareCase{"both_empty", "", "", pm::Comparison::Same},
                      CompareCase{"equal", "AB" HYO, "AB" HYO, pm::Comparison::Same},
                      CompareCase{"same_length_differs", "ab", "ac", pm::Comparison::ContentDiffers},
                      CompareCase{"one_byte_against_two", "a/", "a" SLASH, pm::Comparison::LengthDiffers},
                      CompareCase{"empty_against_text", "", "a", pm::Comparison::LengthDiffers},
                      CompareCase{"line_break_against_two_letters", "a\r\nb", "abcd", pm::Comparison::ContentDiffers}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
