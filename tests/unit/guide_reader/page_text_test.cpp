// The text pass over one content stream: what it reports, in which order,
// for both layouts, and the hexadecimal string decoding.
#include <gtest/gtest.h>

#include <sstream>

#include "guide_reader/page_text.h"
#include "test_util.h"

namespace ts {
namespace {

using test::S;

// Writes every report as one line; can empty LineText after each TextRun like
// the track rules do for a cell.
class Recorder : public PageTextListener {
 public:
  // Off by default, so LineText keeps growing between strings unless a case asks for the clearing.
  bool emptyLineText = false;
  std::string stopAt;  // TextRun returns false for this LineText
  std::vector<std::string> log;

  // The report is logged before either exit, so the string that stops the pass still shows up in
  // the log. lineText is the pass's own buffer, taken by reference: clearing it here changes what
  // the next string is appended to. The second parameter is ignored, so no test in this file
  // checks it.
  bool TextRun(std::string& lineText, std::size_t, float columnX) override {
    std::ostringstream s;
    s << "TextRun(" << lineText << ", " << columnX << ")";
    log.push_back(s.str());
    // An empty stopAt means never stop; without that check an empty run, as in
    // TjWithoutOperandReadsEmpty, would end the pass.
    if (!stopAt.empty() && lineText == stopAt) return false;
    if (emptyLineText) lineText.clear();
    return true;
  }
  void FontChange(std::string_view name) override { log.push_back("FontChange(" + std::string(name) + ")"); }
  void RowPair(std::string_view t, std::string_view p) override {
    log.push_back("RowPair(" + std::string(t) + ", " + std::string(p) + ")");
  }
  // The suffix appears only when continues is set, so a plain "SingleString(A)" in an expected log
  // also asserts that the flag was false.
  void SingleString(std::string_view text, bool continues) override {
    log.push_back("SingleString(" + std::string(text) + (continues ? ", continues" : "") + ")");
  }
  void HeadingToggle() override { log.push_back("HeadingToggle"); }
  void ClearLastCell() override { log.push_back("ClearLastCell"); }
  void StartArrayStream() override { log.push_back("StartArrayStream"); }
};

// An aggregate whose last member has a default, so most cases give three values and only the one
// that needs a clearing listener adds true.
struct PassCase {
  const char* name;
  const char* content;
  std::vector<std::string> log;
  bool emptyLineText = false;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PositionalPassTest : public ::testing::TestWithParam<PassCase> {};

// Checks the whole log, so an extra, missing or reordered report fails as well. The layout must
// still be Positional at the end: /F0 and /F1 inside a text object keep it, and so does /F2 when
// it stands outside BT and ET.
TEST_P(PositionalPassTest, Reports) {
  Recorder r;
  r.emptyLineText = GetParam().emptyLineText;
  PageTextState state;
  TokenStack stack;
  TextPassResult result = RunTextPass(GetParam().content, 1, state, stack, r);
  EXPECT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(state.layout, Layout::Positional);
  EXPECT_EQ(r.log, GetParam().log);
}

// Worked moves: 72 then 250 gives column 322, and a new BT starts from 0 again, so the next move
// of 10 gives 10. Tm does not move the column: after "1 0 0 1 5 5 Tm 3 Tr" the move "9 0 TD" still
// gives 9. LineText survives a Tj, so "a" then "b" reports "ab", unless T* or the listener emptied
// it in between.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionalPassTest,
    ::testing::Values(
        PassCase{"MultiWordLiteralGetsSingleSpaces", "BT 72 700 TD (Sweet   Memories) Tj ET",
                 {"TextRun(Sweet Memories, 72)"}},
        PassCase{"MovesAddUpSinceBT", "BT 72 700 TD (a) Tj 250 0 TD (b) Tj ET BT 10 0 TD (c) Tj ET",
                 {"TextRun(a, 72)", "TextRun(b, 322)", "TextRun(c, 10)"}},
        PassCase{"TStarMovesNothingAndEmptiesLineText", "BT 72 700 TD (a) Tj T* (b) Tj ET",
                 {"TextRun(a, 72)", "TextRun(b, 72)"}},
        PassCase{"StringsWithoutMoveAreJoined", "BT 72 700 TD (a) Tj (b) Tj ET",
                 {"TextRun(a, 72)", "TextRun(ab, 72)"}},
        PassCase{"UnlessTheRulesEmptiedLineText", "BT 72 700 TD (a) Tj (b) Tj ET",
                 {"TextRun(a, 72)", "TextRun(b, 72)"}, true},
        PassCase{"EscapedParenthesesBecomeFullWidth", "BT 1 0 TD (A \\(live\\) B) Tj ET",
                 {"TextRun(A \x81\x69live\x81\x6a B, 1)"}},
        PassCase{"LiteralStartingWithEscapedParenthesis", "BT 1 0 TD (\\(x\\)) Tj ET",
                 {"TextRun(\x81\x69x\x81\x6a, 1)"}},
        PassCase{"OtherBackslashSequencesStay", "BT 1 0 TD (a\\101\\\\b) Tj ET", {"TextRun(a\\101\\\\b, 1)"}},
        PassCase{"HexString", "BT 1 0 TD <8a798bc8835e83438367838b> Tj ET",
                 {"TextRun(\x8a\x79\x8b\xc8\x83\x5e\x83\x43\x83\x67\x83\x8b, 1)"}},
        PassCase{"HexStringWithNonHexPair", "BT 1 0 TD <41zz42> Tj ET", {"TextRun(AzzB, 1)"}},
        PassCase{"FontChangesOfTheLayout", "BT /F0 12 Tf (h) Tj /F1 10.5 Tf ET", {"FontChange(/F0)", "TextRun(h, 0)", "FontChange(/F1)"}},
        PassCase{"TcAndTwDropTheirOperand", "BT 5 0 TD 0 Tc 1 Tw (a) Tj ET", {"TextRun(a, 5)"}},
        PassCase{"OutsideTextNothingIsRead", "(a) Tj 5 0 TD /F2 1 Tf BT (b) Tj ET (c) Tj", {"TextRun(b, 0)"}},
        PassCase{"UnknownOperatorsArePushedAndDropped", "BT 1 0 0 1 5 5 Tm 3 Tr 9 0 TD (x) Tj ET", {"TextRun(x, 9)"}},
        PassCase{"TjWithoutOperandReadsEmpty", "BT Tj ET", {"TextRun(, 0)"}},
        PassCase{"LiteralWithoutClosingParenthesisReadsEmpty", "BT (abc Tj ET", {"TextRun(, 0)"}},
        PassCase{"LastTokenWithoutLineEnd", "BT 3 0 TD (z) Tj", {"TextRun(z, 3)"}},
        PassCase{"CrLfAndLfSeparate", "BT\r\n3 0 TD\n(z)\r\nTj\r\nET\r\n", {"TextRun(z, 3)"}}),
    [](const auto& c) { return std::string(c.param.name); });

// A false from TextRun ends the stream early but is not an error, so ok stays true and "b" is
// never reported. The T* before "stop" matters: without it LineText would be "astop" and would not
// equal stopAt.
TEST(PositionalPass, MaintenanceNoticeEndsTheStream) {
  Recorder r;
  r.stopAt = "stop";
  PageTextState state;
  TokenStack stack;
  EXPECT_TRUE(RunTextPass("BT (a) Tj T* (stop) Tj T* (b) Tj ET", 0, state, stack, r).ok);
  EXPECT_EQ(r.log, (std::vector<std::string>{"TextRun(a, 0)", "TextRun(stop, 0)"}));
}

struct BadMoveCase {
  const char* name;
  const char* content;
};

// gtest finds PrintTo through the namespace of its argument, so it has to stay beside BadMoveCase.
void PrintTo(const BadMoveCase& c, std::ostream* os) { *os << c.name; }

class BadMoveTest : public ::testing::TestWithParam<BadMoveCase> {};

// A bad operand makes the pass fail, but it takes nothing back: "before" has already reached the
// listener and "after" never does. A caller that sees ok false must therefore expect a partial set
// of reports.
TEST_P(BadMoveTest, FailsTheStreamAfterWhatWasReported) {
  Recorder r;
  PageTextState state;
  TokenStack stack;
  TextPassResult result = RunTextPass(GetParam().content, 0, state, stack, r);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("TD operand"), std::string::npos) << result.reason;
  EXPECT_EQ(r.log, std::vector<std::string>{"TextRun(before, 0)"});
}

// "1e39" is a well-formed number but lies above the largest float, about 3.4e38, so it fails like
// the malformed ones.
INSTANTIATE_TEST_SUITE_P(Cases, BadMoveTest,
                         ::testing::Values(BadMoveCase{"Letters", "BT (before) Tj x1 0 TD (after) Tj ET"},
                                           BadMoveCase{"NoOperands", "BT (before) Tj TD (after) Tj ET"},
                                           BadMoveCase{"OneOperand", "BT (before) Tj 0 TD (after) Tj ET"},
                                           BadMoveCase{"Infinity", "BT (before) Tj inf 0 TD (after) Tj ET"},
                                           BadMoveCase{"TooLargeForAFloat", "BT (before) Tj 1e39 0 TD ET"}),
                         [](const auto& c) { return std::string(c.param.name); });

// /F2 inside the text object changes the layout and is not itself reported as a FontChange. The
// stream is then read from its start with the array rules, so the listener gets "a" from the
// positional read first and StartArrayStream marks where the second read begins.
TEST(PositionalPass, OtherFontSwitchesTheLoadAndReadsTheStreamAgain) {
  Recorder r;
  PageTextState state;
  TokenStack stack;
  const char* content = "BT /F1 10 Tf 40 0 TD (a) Tj /F2 10 Tf [<41>-3<42>]TJ ET";
  // The count is 1 because with 0 the array rules would hold back the row until a column header
  // came.
  ASSERT_TRUE(RunTextPass(content, 1, state, stack, r).ok);
  EXPECT_EQ(state.layout, Layout::Array);
  // In the array rules the lone "Tj" token of the positional string is a
  // string of its own, an empty one.
  EXPECT_EQ(r.log, (std::vector<std::string>{"FontChange(/F1)", "TextRun(a, 40)", "StartArrayStream",
                                             "ClearLastCell", "SingleString()", "RowPair(A, B)"}));

  // Every later stream of the load is read with the array rules only.
  r.log.clear();
  // The same state is passed on, and its layout is what keeps the second stream on the array rules
  // although it names only /F1. No FontChange or TextRun may appear here.
  ASSERT_TRUE(RunTextPass("BT /F1 10 Tf 40 0 TD (c) Tj [<43>-3<44>]TJ ET", 2, state, stack, r).ok);
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"StartArrayStream", "ClearLastCell", "SingleString()", "RowPair(C, D)"}));
}

struct ArrayCase {
  const char* name;
  // 0 stands for the first stream, where rows wait for the column header; with any other count
  // used here they are read from the first BT on.
  int decodedStreams;
  std::string content;
  std::vector<std::string> log;  // after StartArrayStream
};

void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }

class ArrayPassTest : public ::testing::TestWithParam<ArrayCase> {};

// The layout is set by hand, so no positional read comes first. StartArrayStream is expected once
// per stream, even when the content holds two text objects, while ClearLastCell comes with each
// BT.
TEST_P(ArrayPassTest, Reports) {
  Recorder r;
  PageTextState state;
  state.layout = Layout::Array;
  TokenStack stack;
  ASSERT_TRUE(RunTextPass(GetParam().content, GetParam().decodedStreams, state, stack, r).ok);
  std::vector<std::string> expected{"StartArrayStream"};
  expected.insert(expected.end(), GetParam().log.begin(), GetParam().log.end());
  EXPECT_EQ(r.log, expected);
}

// The first string holds the same bytes that the DecodeHexText test spells out as 楽曲タイトル. There is
// no space before TJ, since the array and its operator have to form one token to be recognised.
const std::string kHeaderArray = "[<8a798bc8835e83438367838b>-500<898991748ed296bc>]TJ";

// In TwoLineTitle the T* makes "B" continue "A", while the Td before "C" starts a new string. In
// HeadingBetweenTr both "3 Tr" and "0 Tr" report the same toggle, so the listener has to keep
// track of the heading state. The notice string ends the stream without being reported, so neither
// it nor the row C, D is in the log.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayPassTest,
    ::testing::Values(
        // On the first stream taken up rows are read only after the column header.
        ArrayCase{"FirstStreamWaitsForHeader", 0, "BT [<41>-1<42>]TJ " + kHeaderArray + " [<43>-1<44>]TJ ET",
                  {"ClearLastCell", "RowPair(C, D)"}},
        ArrayCase{"LaterStreamsReadAtOnce", 1, "BT [<41>-1<42>]TJ " + kHeaderArray + " [<43>-1<44>]TJ ET",
                  {"ClearLastCell", "RowPair(A, B)", "RowPair(C, D)"}},
        // Every BT sets PageActive from the count again: on the first stream a
        // text object without the header is not read.
        ArrayCase{"EveryBTOfTheFirstStreamWaitsAgain", 0,
                  "BT " + kHeaderArray + " [<41>-1<42>]TJ ET BT [<43>-1<44>]TJ ET",
                  {"ClearLastCell", "RowPair(A, B)", "ClearLastCell"}},
        ArrayCase{"TwoLineTitle", 1, "BT <41>Tj T* <42>Tj 9 0 Td <43>Tj ET",
                  {"ClearLastCell", "SingleString(A)", "SingleString(B, continues)", "SingleString(C)"}},
        ArrayCase{"HeadingBetweenTr", 1, "BT 3 Tr <48>Tj 0 Tr ET",
                  {"ClearLastCell", "HeadingToggle", "SingleString(H)", "HeadingToggle"}},
        ArrayCase{"HexWithNonHexPair", 1, "BT <41zz42>Tj ET", {"ClearLastCell", "SingleString(AzzB)"}},
        ArrayCase{"MaintenanceNoticeEndsTheStream", 1,
                  "BT [<41>-1<42>]TJ <83818393836583698393835882cc88d78b788e7e927682b582dc82b7>Tj [<43>-1<44>]TJ ET",
                  {"ClearLastCell", "RowPair(A, B)"}},
        // The array and its operator must be one token; a lone "TJ" is an empty row.
        ArrayCase{"ArrayWrittenWithSpaces", 1, "BT [ <41> -1 <42> ] TJ ET", {"ClearLastCell", "RowPair(, )"}},
        ArrayCase{"OneStringRow", 1, "BT [<41>]TJ ET", {"ClearLastCell", "RowPair(A, )"}}),
    [](const auto& c) { return std::string(c.param.name); });

// The header is swallowed whatever the count is, also on later streams where rows are already
// being read. With count 0 it is the header that turns PageActive on; with 1 and 5 it must leave
// it on.
TEST(ArrayPass, HeaderRowIsNeverARow) {
  for (int decoded : {0, 1, 5}) {
    Recorder r;
    PageTextState state;
    state.layout = Layout::Array;
    TokenStack stack;
    ASSERT_TRUE(RunTextPass("BT " + kHeaderArray + " ET", decoded, state, stack, r).ok);
    EXPECT_EQ(r.log, (std::vector<std::string>{"StartArrayStream", "ClearLastCell"})) << decoded;
    EXPECT_EQ(state.PageActive, 1.0f);
  }
}

struct HexCase {
  std::string in;
  std::string out;
};

// "<414" decodes 41 to "A" and keeps the single 4 as text. "<3c3c3e3e>" decodes to two opening and
// two closing brackets, of which the first of each becomes full-width and the second stays. The
// literal for "a>b" is split before "b" because the compiler would otherwise read that letter as
// part of the \x84 escape.
TEST(DecodeHexText, Cases) {
  const HexCase cases[] = {
      {"<8a798bc8835e83438367838b>", S("楽曲タイトル")},
      {"<41zz42>", "AzzB"},
      {"<4A4b>", "JK"},                    // either case
      {"pre<41>post", "preA"},             // what follows ">" is dropped
      {"<3E7A>", "\x81\x84z"},             // decoded bytes get the full-width forms too
      {"<3c3c3e3e>", "\x81\x83<\x81\x84>"},  // only the first of each
      {"no brackets", "no brackets"},
      {"a>b", "a\x81\x84" "b"},
      {"<414", "A4"},                      // no ">" and an odd digit at the end
      {"<>", ""},
      {"<41004200>", "A"},                 // the text ends at a zero byte
  };
  for (const HexCase& c : cases) {
    // DecodeHexText rewrites its argument in place, so it gets a copy and c.in stays intact for
    // the failure message.
    std::string text = c.in;
    DecodeHexText(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// The whole text has to be a plain decimal number: "1e", "1 2" and "0x10" all begin with valid
// digits and still fail. "1e39" fails on range, not on form.
TEST(ParseFloatOperand, Cases) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case cases[] = {{"72", true, 72},   {"-14.5", true, -14.5f}, {"+3", true, 3},      {".5", true, 0.5f},
                        {"5.", true, 5},    {"1e2", true, 100},      {"1E-2", true, 0.01f}, {"", false, 0},
                        {"-", false, 0},    {".", false, 0},         {"1e", false, 0},     {"x1", false, 0},
                        {"1,5", false, 0},  {"nan", false, 0},       {"inf", false, 0},    {"1e39", false, 0},
                        {"0x10", false, 0}, {"1 2", false, 0}};
  for (const Case& c : cases) {
    float v = -1;
    EXPECT_EQ(ParseFloatOperand(c.text, v), c.ok) << c.text;
    // For rejected texts the value in the table is only a filler; what v holds after a failure is
    // left unchecked.
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace ts
