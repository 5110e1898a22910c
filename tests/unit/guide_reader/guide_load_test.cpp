// Whole loads of guides written by the test writer: container, streams, both
// page layouts and the track table, as the load of a channel runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_load.h"
#include "test_files.h"
#include "test_util.h"

namespace ts {
namespace guidepdf {
// gtest finds PrintTo by argument-dependent lookup, so it stands in guidepdf with GuideLayout and
// not in the unnamed namespace below.
void PrintTo(GuideLayout layout, std::ostream* os) { *os << (layout == GuideLayout::Array ? "array" : "positional"); }
}  // namespace guidepdf

namespace {

namespace g = guidepdf;
using test::HourList;
using test::S;
using test::TrackList;
using test::U;

struct Loaded {
  GuideLoadResult result;
  TrackTable table;
};

Loaded Load(const std::string& pdf) {
  Loaded l;
  l.result = LoadGuideBytes(pdf, l.table);
  return l;
}

std::vector<std::int32_t> FailedObjects(const GuideLoadResult& r) {
  std::vector<std::int32_t> v;
  for (const StreamFailure& f : r.failures) v.push_back(f.objectNumber);
  return v;
}

// Three hours over two pages, Japanese texts and characters file names
// cannot hold; a footer note closes the last row.
std::vector<g::GuideHour> ThreeHours() {
  return {{S("1時 ポップス"), {{S("夏の扉"), S("水野ひかり")}, {"AC/DC", S("ザ・ロッカーズ")}}},
          {S("2時 クラシック"), {{S("月の光"), S("高橋みどり")}, {S("ソナタ"), "What?"}, {"Misty", "Yoko"}}},
          {S("3時 ジャズ"), {{S("枯葉"), S("森下トリオ")}}}};
}

// Rows of the three hours in one list, in reading order. The slash and the question mark are
// expected in their full-width forms, `AC／DC` and `What？`.
const TrackList kThreeHourTracks = {{"夏の扉", "水野ひかり"}, {"AC／DC", "ザ・ロッカーズ"}, {"月の光", "高橋みどり"},
                                    {"ソナタ", "What？"},       {"Misty", "Yoko"},            {"枯葉", "森下トリオ"}};
// Each pair is the index of the hour's first track and its heading: the first hour holds two
// tracks, so the second starts at 2, and its three tracks put the third at 5.
const HourList kThreeHourHours = {{0, "1時 ポップス"}, {2, "2時 クラシック"}, {5, "3時 ジャズ"}};

struct ContainerCase {
  const char* name;
  g::GuidePdfOptions options;
  // How the three hours are spread: 1 gives three pages, 2 gives two and 3 puts them on one.
  std::size_t hoursPerPage;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

// Lets a row of the case table change single fields inside an expression. The lambdas passed in
// capture nothing, which is what allows them to convert to a plain function pointer.
g::GuidePdfOptions Options(void (*set)(g::GuidePdfOptions&)) {
  g::GuidePdfOptions o;
  set(o);
  return o;
}

class ContainerShapeTest : public ::testing::TestWithParam<std::tuple<ContainerCase, g::GuideLayout>> {};

// However the container is written, both layouts read to the same table.
TEST_P(ContainerShapeTest, ReadsTheSameTable) {
  const auto& [c, layout] = GetParam();
  g::GuidePdfOptions o = c.options;
  o.layout = layout;
  // The footer text matters for the positional layout, where a row counts only once something
  // after it has closed it; without it the last row, 枯葉, would be missing from the count.
  std::vector<g::GuidePage> pages = g::PagesFromHours(ThreeHours(), layout, c.hoursPerPage, S("以上"));
  // The case table cannot build pages for a layout it does not know yet, so
  // `updatePages.resize(1)` only marks the case and the real page is put in here.
  if (!o.updatePages.empty()) {
    // The update carries the last page.
    o.updatePages = {pages.back()};
    // Taken off after the copy above, so the last hour stands in the update alone and would be
    // missing if the reader stopped at the first section's end.
    pages.pop_back();
  }
  Loaded l = Load(g::WriteGuidePdf(pages, o));
  ASSERT_EQ(l.result.status, GuideLoadResult::Status::Read);
  // gtest evaluates the streamed part only when the check fails, so `failures[0]` is not reached
  // with an empty list.
  EXPECT_TRUE(l.result.failures.empty()) << l.result.failures[0].reason;
  EXPECT_EQ(l.result.layout, layout == g::GuideLayout::Array ? Layout::Array : Layout::Positional);
  EXPECT_EQ(test::Tracks(l.table), kThreeHourTracks);
  EXPECT_EQ(test::Hours(l.table), kThreeHourHours);
}

// Ten container shapes in two layouts make 20 tests. In the update case each page holds one hour:
// two stay in the first section and the third moves to the update.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerShapeTest,
    ::testing::Combine(
        ::testing::Values(
            ContainerCase{"DirectLength", {}, 2},
            ContainerCase{"DirectLengthAfterFilter", Options([](auto& o) { o.filterFirst = true; }), 2},
            ContainerCase{"IndirectLength", Options([](auto& o) { o.indirectLength = true; }), 2},
            ContainerCase{"IndirectLengthObjectFirst",
                          Options([](auto& o) { o.indirectLength = o.lengthObjectFirst = true; }), 2},
            ContainerCase{"IndirectLengthAfterFilter",
                          Options([](auto& o) { o.indirectLength = o.filterFirst = true; }), 2},
            ContainerCase{"OnePage", {}, 3},
            ContainerCase{"PagePerHour", {}, 1},
            ContainerCase{"IccProfile", Options([](auto& o) { o.iccProfile = true; }), 2},
            ContainerCase{"HexStrings", Options([](auto& o) { o.hexStrings = true; }), 2},
            ContainerCase{"IncrementalUpdateAddsPage", Options([](auto& o) { o.updatePages.resize(1); }), 1}),
        ::testing::Values(g::GuideLayout::Positional, g::GuideLayout::Array)),
    [](const auto& c) {
      return std::string(std::get<0>(c.param).name) +
             (std::get<1>(c.param) == g::GuideLayout::Array ? "_Array" : "_Positional");
    });

TEST(GuideLoad, IccProfileHoldingRowsIsNotRead) {
  // Were the profile's stream read, its row would come first.
  g::GuidePdfOptions o;
  o.iccProfile = true;
  // The profile carries a column header too, since a positional row without one is not read and
  // the test would then prove nothing.
  o.iccData = g::PageContent({{g::ColumnHeader(), g::Row("ICC", "ICC"), g::Note("x")}}, o, true);
  Loaded l = Load(g::WriteGuidePdf({{{g::ColumnHeader(), g::Row("A", "1"), g::Note("end")}}}, o));
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}}));
  EXPECT_EQ(l.result.decodedStreams, 1);
}

// A positional row is closed by what follows it. Row C gets no footer, so its title is already
// stored in entry 2 while only two tracks are counted; a reader of the table must go by TrackCount
// and not by the filled entries.
TEST(GuideLoad, PositionalRowLeftOpenAtTheEndIsNotCounted) {
  Loaded l = Load(g::WriteGuidePdf({{{g::ColumnHeader(), g::Row("A", "1"), g::Row("B", "2"), g::Row("C", "3")}}}));
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(l.table.Entries[2].Title, "C");
}

// The same page as in the test above, again without a footer, gives three tracks here: an array
// row needs nothing after it to be counted.
TEST(GuideLoad, ArrayRowsAreAllCounted) {
  g::GuidePdfOptions o;
  o.layout = g::GuideLayout::Array;
  Loaded l = Load(g::WriteGuidePdf({{{g::ColumnHeader(), g::Row("A", "1"), g::Row("B", "2"), g::Row("C", "3")}}}, o));
  EXPECT_EQ(l.result.layout, Layout::Array);
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
}

struct PageCase {
  const char* name;
  g::GuideLayout layout;
  std::vector<g::GuidePage> pages;
  TrackList tracks;
  // A table without a noticed heading still has one hour, `{0, ""}`, even with no track in it.
  HourList hours;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PageRulesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageRulesTest, ReadsTable) {
  g::GuidePdfOptions o;
  o.layout = GetParam().layout;
  Loaded l = Load(g::WriteGuidePdf(GetParam().pages, o));
  EXPECT_TRUE(l.result.failures.empty());
  EXPECT_EQ(test::Tracks(l.table), GetParam().tracks);
  EXPECT_EQ(test::Hours(l.table), GetParam().hours);
}

using g::ColumnHeader;
using g::Heading;
using g::Note;
using g::Raw;
using g::Row;

// In the first case H2 is the first heading noticed: it names the hour at 0, and the hour that
// opens at track 2 stays without a name. In ArrayHexWithNonHexPairs `41` gives A, `zz` is no hex
// pair and is kept as it stands, and `42` gives B, hence `AzzB`; `3c50` gives `<P` with the
// bracket in its full-width form. A maintenance notice drops the rest of its own stream only, so B
// on the next page is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRulesTest,
    ::testing::Values(
        // The first heading stands above the column headers: it goes unnoticed.
        PageCase{"HeadingBeforeColumnHeadersGoesUnnoticed", g::GuideLayout::Positional,
                 {{{Heading("H1"), ColumnHeader(), Row("A", "1"), Row("B", "2"), Heading("H2"), Row("C", "3"),
                    Note("end")}}},
                 {{"A", "1"}, {"B", "2"}, {"C", "3"}},
                 {{0, "H2"}, {2, ""}}},
        // A heading met while the first hour holds one row adds no hour.
        PageCase{"HeadingAfterASingleRowAddsNoHour", g::GuideLayout::Positional,
                 {{{ColumnHeader(), Heading("H1"), Row("A", "1"), Heading("H2"), Row("B", "2"), Note("end")}}},
                 {{"A", "1"}, {"B", "2"}},
                 {{0, "H1"}}},
        PageCase{"NoColumnHeadersNoRows", g::GuideLayout::Positional,
                 {{{Heading("H1"), Row("A", "1"), Row("B", "2"), Note("end")}}},
                 {},
                 {{0, ""}}},
        PageCase{"EscapedParenthesesAndMultiWordLiterals", g::GuideLayout::Positional,
                 {{{ColumnHeader(), Row("A (live) B", "Sweet Memories"), Raw("-260 -14 TD (Two   spaces) Tj"),
                    Raw("260 0 TD (x\\(y) Tj"), Note("end")}}},
                 {{"A （live） B", "Sweet Memories"}, {"Two spaces", "x（y"}},
                 {{0, ""}}},
        PageCase{"PositionalTwoLineTitle", g::GuideLayout::Positional,
                 {{{ColumnHeader(), g::TwoLineRow(S("前半"), S("後半"), "P"), Row("B", "2"), Note("end")}}},
                 {{"前半後半", "P"}, {"B", "2"}},
                 {{0, ""}}},
        PageCase{"ArrayTwoLineTitle", g::GuideLayout::Array,
                 {{{ColumnHeader(), g::TwoLineRow(S("前半"), S("後半"), "P"), Row("B", "2")}}},
                 {{"前半後半", "P"}, {"B", "2"}},
                 {{0, ""}}},
        PageCase{"ArraySingleStringRowsOneAfterAnother", g::GuideLayout::Array,
                 {{{ColumnHeader(), g::SingleStringRow("A", "1"), g::SingleStringRow("B", "2")}},
                  {{g::SingleStringRow("C", "3"), g::SingleStringRow("D", "4")}}},
                 {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}},
                 {{0, ""}}},
        PageCase{"ArrayHexWithNonHexPairs", g::GuideLayout::Array,
                 {{{ColumnHeader(), Raw("[<41zz42>-3000<3c50>]TJ")}}},
                 {{"AzzB", "＜P"}},
                 {{0, ""}}},
        // The first stream reads rows only after its header, later ones at once.
        PageCase{"ArrayFirstStreamWaitsForItsHeader", g::GuideLayout::Array,
                 {{{Row("before", "0"), ColumnHeader(), Row("A", "1"), Raw("ET BT"), Row("lost", "0")}},
                  {{Row("B", "2")}}},
                 {{"A", "1"}, {"B", "2"}},
                 {{0, ""}}},
        PageCase{"ArrayHours", g::GuideLayout::Array,
                 {{{ColumnHeader(), Heading("H1"), Row("A", "1"), Row("B", "2"), Heading("H2"), Row("C", "3")}},
                  {{ColumnHeader(), Heading("H3"), Row("D", "4")}}},
                 {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}},
                 {{0, "H1"}, {2, "H2"}, {3, "H3"}}},
        PageCase{"PositionalMaintenanceNotice", g::GuideLayout::Positional,
                 {{{ColumnHeader(), Row("A", "1"), g::MaintenanceNotice(), Row("lost", "0")}},
                  {{Row("B", "2"), Note("end")}}},
                 {{"A", "1"}, {"B", "2"}},
                 {{0, ""}}},
        PageCase{"ArrayMaintenanceNotice", g::GuideLayout::Array,
                 {{{ColumnHeader(), Row("A", "1"), g::MaintenanceNotice(), Row("lost", "0")}},
                  {{ColumnHeader(), Row("B", "2")}}},
                 {{"A", "1"}, {"B", "2"}},
                 {{0, ""}}}),
    [](const auto& c) { return std::string(c.param.name); });

struct FailureCase {
  const char* name;
  g::GuidePage middle;  // the second of three pages
  bool indirectLength;
  const char* reason;
  TrackList tracks;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The row `lost` must not turn up in the table: a stream that fails to inflate hands no content on
// to be read.
g::GuidePage Damaged(g::StreamDamage d) {
  g::GuidePage p{{Row("lost", "0")}};
  p.damage = d;
  return p;
}

// The writer puts the real length in place of `{length}`; a text without it, as in the NoLength
// case, leaves the entry out.
g::GuidePage WithDictionary(const char* dictionary) {
  g::GuidePage p{{Row("lost", "0")}};
  p.dictionary = dictionary;
  return p;
}

// Shifts only the length written in the dictionary, not the data. A shift of -20 reaches past the
// four checksum bytes into the compressed data, which is why the reason is `ends early`; a
// checksum cut alone would be tolerated.
g::GuidePage WithLengthDelta(int delta) {
  g::GuidePage p{{Row("lost", "0")}};
  p.lengthDelta = delta;
  return p;
}

class FailingStreamTest : public ::testing::TestWithParam<std::tuple<FailureCase, g::GuideLayout>> {};

// A failing stream between good ones: its error is reported, the next stream
// is read, and the rows stored before the failure stay.
TEST_P(FailingStreamTest, ReportsAndReadsOn) {
  const auto& [c, layout] = GetParam();
  g::GuidePdfOptions o;
  o.layout = layout;
  o.indirectLength = c.indirectLength;
  // Only the middle page fails. Page three has no column header in the positional layout, so C
  // also shows that what was learned from page one outlives the failure.
  std::vector<g::GuidePage> pages = {{{ColumnHeader(), Row("A", "1")}}, c.middle, {{Row("C", "3"), Note("end")}}};
  if (layout == g::GuideLayout::Array)
    for (auto& p : pages) p.items.insert(p.items.begin(), ColumnHeader());
  Loaded l = Load(g::WriteGuidePdf(pages, o));
  ASSERT_EQ(l.result.status, GuideLoadResult::Status::Read);
  ASSERT_EQ(l.result.failures.size(), 1u);
  // Pages are objects 5/6, 7/8, 9/10 (positional: two fonts) or one less.
  const std::int32_t middleContent = layout == g::GuideLayout::Positional ? (c.indirectLength ? 9 : 8)
                                                                          : (c.indirectLength ? 8 : 7);
  // With an indirect length each page takes three objects, not two. Positional pages then start at
  // 5, 8 and 11, so the middle content is 9 instead of 8; in the array layout it is 8 instead of
  // 7.
  EXPECT_EQ(l.result.failures[0].objectNumber, middleContent);
  EXPECT_NE(l.result.failures[0].reason.find(c.reason), std::string::npos) << l.result.failures[0].reason;
  EXPECT_EQ(test::Tracks(l.table), c.tracks);
  // The failed stream is counted as well: decodedStreams tells how many were taken up, not how
  // many gave content.
  EXPECT_EQ(l.result.decodedStreams, 3);
}

const TrackList kOuterRows = {{"A", "1"}, {"C", "3"}};

// WrongFullChecksum asks for an indirect length because a direct one is used one byte short: the
// last checksum byte would be left out and the rest not compared, so no failure would be reported.
// EntryBeforeLength and NoLength fail earlier, when the entry is turned into a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingStreamTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"CorruptData", Damaged(g::StreamDamage::CorruptData), false, "corrupt", kOuterRows},
            FailureCase{"TruncatedData", Damaged(g::StreamDamage::TruncatedData), false, "ends early", kOuterRows},
            FailureCase{"WrongFullChecksum", Damaged(g::StreamDamage::WrongChecksum), true, "data check", kOuterRows},
            FailureCase{"EntryBeforeLength", WithDictionary("<< /N 3 /Length {length} /Filter /FlateDecode >>"),
                        false, "not a valid integer", kOuterRows},
            FailureCase{"NoLength", WithDictionary("<< /Filter /FlateDecode >>"), false, "not a valid integer",
                        kOuterRows},
            FailureCase{"LengthTooShort", WithLengthDelta(-20), false, "ends early", kOuterRows}),
        ::testing::Values(g::GuideLayout::Positional, g::GuideLayout::Array)),
    [](const auto& c) {
      return std::string(std::get<0>(c.param).name) +
             (std::get<1>(c.param) == g::GuideLayout::Array ? "_Array" : "_Positional");
    });

// The content inflates well and fails while it is being read, so unlike a corrupt stream it leaves
// its earlier rows behind. Object 6 is the content of the first page, after page object 5.
TEST(GuideLoad, BadMoveKeepsTheRowsStoredBeforeIt) {
  Loaded l = Load(g::WriteGuidePdf({{{ColumnHeader(), Row("A", "1"), Row("B", "2"), g::BadMove(), Row("lost", "0")}},
                                    {{Row("C", "3"), Note("end")}}}));
  ASSERT_EQ(FailedObjects(l.result), std::vector<std::int32_t>{6});
  EXPECT_NE(l.result.failures[0].reason.find("TD operand 'x1'"), std::string::npos) << l.result.failures[0].reason;
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
}

TEST(GuideLoad, ChecksumCutByTheDirectLengthIsTolerated) {
  // The direct length is used one byte short: the wrong last checksum byte is never read.
  g::GuidePage p{{ColumnHeader(), Row("A", "1"), Note("end")}};
  // The damage hits only the last checksum byte, the one byte the direct length leaves out; with
  // an indirect length the same damage fails the stream.
  p.damage = g::StreamDamage::WrongChecksum;
  Loaded l = Load(g::WriteGuidePdf({p}));
  EXPECT_TRUE(l.result.failures.empty());
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}}));
}

TEST(GuideLoad, LengthLongerThanTheDataReadsTheStream) {
  g::GuidePage p{{ColumnHeader(), Row("A", "1"), Note("end")}};
  p.lengthDelta = 30;  // runs into "endstream": bytes after the compressed data are ignored
  Loaded l = Load(g::WriteGuidePdf({p}));
  EXPECT_TRUE(l.result.failures.empty());
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}}));
}

// With LF alone the data is taken one byte late, so the zlib header has lost its first byte and
// inflating fails. The container itself is still scanned to its end: the error is reported per
// stream.
TEST(GuideLoad, StreamLfOnlyFailsEveryStream) {
  g::GuidePdfOptions o;
  o.streamLfOnly = true;
  Loaded l = Load(g::WriteGuidePdf({{{ColumnHeader(), Row("A", "1"), Note("end")}}}, o));
  ASSERT_EQ(l.result.failures.size(), 1u);
  EXPECT_EQ(l.table.TrackCount, 0);
}

// Streams shorter than 100 bytes by the length rule, or not Flate, are passed
// over without a report and are not counted. The content fails when it is
// read, which shows whether it was.
TEST(GuideLoad, ShortAndOtherStreamsArePassedOver) {
  const std::string content = "BT x1 0 TD ET";
  const std::size_t compressed = g::Deflate(content).size();
  // Must stay below 100: the padding below is an unsigned difference and would wrap around if the
  // compressed data were longer than the length asked for.
  ASSERT_LT(compressed, 100u);
  struct Case {
    int length;
    const char* filter;
    bool read;
  };
  // A direct length loses one byte, so 101 leaves 100 and is read while 100 leaves 99 and is not.
  // The 300 byte cases are long enough and fall out by their filter alone; the array form is
  // recorded as `[`.
  for (const Case c : {Case{101, "/FlateDecode", true}, Case{100, "/FlateDecode", false},
                       Case{300, "[ /FlateDecode ]", false}, Case{300, "/LZWDecode", false}}) {
    g::GuidePage p{{}};
    p.content = content;
    p.padding = static_cast<std::size_t>(c.length) - compressed;
    p.dictionary = std::string("<< /Length {length} /Filter ") + c.filter + " >>";
    Loaded l = Load(g::WriteGuidePdf({p}));
    EXPECT_EQ(l.result.failures.size(), c.read ? 1u : 0u) << c.length << c.filter;
    EXPECT_EQ(l.result.decodedStreams, c.read ? 1 : 0) << c.length << c.filter;
  }
}

TEST(GuideLoad, FailedFirstStreamCountsForTheArrayLayout) {
  // The first qualifying stream fails; the next is the second taken up, so
  // its rows are read without a column header.
  g::GuidePdfOptions o;
  o.layout = g::GuideLayout::Array;
  g::GuidePage bad{{ColumnHeader(), Row("lost", "0")}};
  bad.damage = g::StreamDamage::CorruptData;
  // The second page has no column header on purpose: had the failed stream not counted, the reader
  // would still wait for one and drop row A.
  Loaded l = Load(g::WriteGuidePdf({bad, {{Row("A", "1")}}}, o));
  EXPECT_EQ(l.result.failures.size(), 1u);
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}}));
}

TEST(GuideLoad, IncrementalUpdateReplacingAPageReadsItOnce) {
  g::GuidePdfOptions o;
  o.updateReplacements = {{1, {{Row("B2", "new"), Row("C2", "new"), Note("end")}}}};
  Loaded l = Load(g::WriteGuidePdf({{{ColumnHeader(), Row("A", "1")}}, {{Row("B", "old"), Note("end")}}}, o));
  EXPECT_TRUE(l.result.failures.empty());
  EXPECT_EQ(test::Tracks(l.table), (TrackList{{"A", "1"}, {"B2", "new"}, {"C2", "new"}}));
  // Two and not three: the rewritten object keeps its place in the stream list and is listed once,
  // with the newer data.
  EXPECT_EQ(l.result.decodedStreams, 2);
}

// Guides beyond the old fixed tables: more than 100 rows, 10 hours, 10
// streams, object number 50 and 500 stacked tokens.
TEST(GuideLoad, LargeGuidesAreReadWhole) {
  for (g::GuideLayout layout : {g::GuideLayout::Positional, g::GuideLayout::Array}) {
    std::vector<g::GuideHour> hours;
    TrackList expectedTracks;
    HourList expectedHours;
    for (int h = 0; h < 15; ++h) {
      g::GuideHour hour{"Hour " + std::to_string(h + 1), {}};
      // Taken before the hour's rows are added, so the start is the count so far: 11 rows an hour
      // put the fourth hour at 33.
      expectedHours.emplace_back(static_cast<int>(expectedTracks.size()), hour.heading);
      for (int r = 0; r < 11; ++r) {
        std::string t = "T" + std::to_string(h) + "-" + std::to_string(r);
        hour.rows.emplace_back(t, "P" + t);
        expectedTracks.emplace_back(t, "P" + t);
      }
      hours.push_back(hour);
    }
    hours[3].rows[2].first = std::string(4000, 'L');
    expectedTracks[3 * 11 + 2].first = std::string(4000, 'L');
    std::vector<g::GuidePage> pages = g::PagesFromHours(hours, layout, 1, "end");
    // 600 operands waiting on the stack before the first string.
    std::string operands;
    for (int i = 0; i < 600; ++i) operands += "1 ";
    // They go in after the page's first item; the tables compared below show that leftover
    // operands do not disturb the rows that follow.
    pages[0].items.insert(pages[0].items.begin() + 1, Raw(operands));
    g::GuidePdfOptions o;
    o.layout = layout;
    o.indirectLength = true;
    Loaded l = Load(g::WriteGuidePdf(pages, o));
    EXPECT_TRUE(l.result.failures.empty());
    EXPECT_EQ(l.result.decodedStreams, 15);
    EXPECT_EQ(test::Tracks(l.table), expectedTracks);
    EXPECT_EQ(test::Hours(l.table), expectedHours);
  }
}

// The sample `make run` puts beside the program reads whole.
TEST(GuideLoad, SampleGuideOfChannel401) {
  Loaded l = Load(g::SampleGuide401());
  EXPECT_TRUE(l.result.failures.empty());
  // Stops here on a wrong count, because the fixed index 3 and the calls to front() and back()
  // below need tracks to be there.
  ASSERT_EQ(l.table.TrackCount, 18);
  EXPECT_EQ(test::Tracks(l.table).front(), (std::pair<std::string, std::string>{"夏の扉をあけて", "水野ひかり"}));
  EXPECT_EQ(test::Tracks(l.table)[3].first, "AC／DC ブギー");
  EXPECT_EQ(test::Tracks(l.table).back(), (std::pair<std::string, std::string>{"朝日のようにさわやかに", "The Blue Notes"}));
  EXPECT_EQ(test::Hours(l.table), (HourList{{0, "4:00～5:00 ジャパニーズ・ポップス"},
                                            {6, "5:00～6:00 朝のクラシック"},
                                            {11, "6:00～7:00 ジャズ・スタンダード"}}));
}

TEST(GuideLoad, LoadReplacesThePreviousGuide) {
  TrackTable table;
  g::GuidePdfOptions array;
  array.layout = g::GuideLayout::Array;
  LoadGuideBytes(g::WriteGuidePdf(g::PagesFromHours(ThreeHours(), array.layout, 1), array), table);
  ASSERT_EQ(table.TrackCount, 6);
  for (auto& e : table.Entries) e.SourcePath = "/rec/a.wav";

  // The next load starts in the positional layout again.
  GuideLoadResult r = LoadGuideBytes(g::WriteGuidePdf({{{ColumnHeader(), Row("X", "9"), Note("end")}}}), table);
  EXPECT_EQ(r.layout, Layout::Positional);
  EXPECT_EQ(test::Tracks(table), (TrackList{{"X", "9"}}));
  EXPECT_EQ(test::Hours(table), (HourList{{0, ""}}));
  EXPECT_TRUE(table.Entries[0].SourcePath.empty());
}

TEST(GuideLoad, LoadThatEndsEarlyKeepsThePreviousTracks) {
  TrackTable table;
  LoadGuideBytes(g::WriteGuidePdf(g::PagesFromHours(ThreeHours(), g::GuideLayout::Positional, 1, "end")), table);
  ASSERT_EQ(table.TrackCount, 6);
  table.Entries[2].SourcePath = "/rec/a.wav";
  const TrackList tracksBefore = test::Tracks(table);
  const HourList hoursBefore = test::Hours(table);
  ASSERT_EQ(hoursBefore.size(), 3u);

  std::string broken = g::WriteGuidePdf({{{ColumnHeader(), Row("X", "9"), Note("end")}}});
  // Changes the object number itself into `Z`. An unreadable number ends the whole scan, unlike a
  // bad stream, which costs only its own page; so nothing of the new guide may reach the table.
  broken.replace(broken.find("4 0 obj"), 1, "Z");
  GuideLoadResult r = LoadGuideBytes(broken, table);
  EXPECT_EQ(r.status, GuideLoadResult::Status::EndedEarly);
  EXPECT_EQ(r.endReason, "'Z' is not a valid integer value");
  // The guide was read into a table of its own: the previous one is whole.
  EXPECT_EQ(table.TrackCount, 6);
  EXPECT_EQ(test::Tracks(table), tracksBefore);
  EXPECT_EQ(test::Hours(table), hoursBefore);
  EXPECT_EQ(table.Entries[2].SourcePath, "/rec/a.wav");
}

class GuideFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  // Must be declared before `dir`: members are initialised in this order, and `dir` copies the
  // path from here.
  ts::test::TempFolder temp{"guide_load_test_"};
  std::filesystem::path dir = temp.path;
};

TEST_F(GuideFileTest, ReadOnlyGuideFolderIsReadAndNothingIsLeftBehind) {
  std::vector<g::GuidePage> pages = g::PagesFromHours(ThreeHours(), g::GuideLayout::Positional, 1, "end");
  pages[1].damage = g::StreamDamage::CorruptData;  // a failing stream leaves nothing either
  ASSERT_TRUE(g::WriteFile(dir / "401.pdf", g::WriteGuidePdf(pages)));
  // Set after the guide is written. Read and search rights are enough for the load and for
  // Listing; without the write right an ordinary user could create no file beside the guide.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  TrackTable table;
  GuideLoadResult r = LoadGuideFile(dir / "401.pdf", table);
  EXPECT_EQ(r.status, GuideLoadResult::Status::Read);
  EXPECT_EQ(r.failures.size(), 1u);
  // The three hours hold 2, 3 and 1 rows on a page each; the damaged middle page costs three,
  // which leaves 2 + 1.
  EXPECT_EQ(table.TrackCount, 3);
  EXPECT_EQ(Listing(), std::vector<std::string>{"401.pdf"});
}

TEST_F(GuideFileTest, MissingGuideCannotBeOpened) {
  TrackTable table;
  table.Entries.resize(3, TrackEntry{"old", "old", {}, false});
  table.TrackCount = 3;
  table.HourStart = {0, 2};
  table.HourLabel = {"a", "b"};
  const std::pair<std::filesystem::path, GuideLoadResult::OpenFailure> cases[] = {
      {dir / "401.pdf", GuideLoadResult::OpenFailure::Missing},
      {dir, GuideLoadResult::OpenFailure::Folder},
  };
  // Both paths run against the same filled table, so the checks after the loop cover the two
  // failures at once.
  for (const auto& [path, why] : cases) {
    GuideLoadResult r = LoadGuideFile(path, table);
    EXPECT_EQ(r.status, GuideLoadResult::Status::CannotOpen) << path;
    EXPECT_EQ(r.openFailure, why) << path;
  }
  // The table is not touched: entry 0 and the hours are those of before.
  EXPECT_EQ(table.TrackCount, 3);
  EXPECT_EQ(table.Entries[0].Title, "old");
  EXPECT_FALSE(table.Entries[0].DefaultChecked);
  EXPECT_EQ(table.Entries[1].Title, "old");
  EXPECT_EQ(test::Hours(table), (HourList{{0, "a"}, {2, "b"}}));
}

// A file read to its end that gives no track is no guide: it says why, and
// the table loaded before is not touched (it was once replaced by an empty
// one, and the window said the channel was loaded).
TEST(GuideLoad, AFileWithoutATrackIsNoGuideAndSaysWhy) {
  using W = GuideLoadResult::NotAGuide;
  const std::string guide = g::WriteGuidePdf(g::PagesFromHours(ThreeHours(), g::GuideLayout::Positional, 1, S("以上")));
  std::vector<g::GuidePage> damaged = {{{ColumnHeader(), Row("A", "1"), Note("end")}}};
  damaged[0].damage = g::StreamDamage::CorruptData;
  struct Case {
    const char* what;
    std::string bytes;
    W why;
  };
  // The cut lies 40 bytes before the first `endstream`, which is more than the line end and the
  // four checksum bytes, so the compressed data itself is incomplete and no page is read. That
  // gives CutOff, whereas a stream complete in the file but corrupt gives Damaged. A row without
  // column headers gives NoTrackList, and an hour without a row gives NoTracks.
  const Case cases[] = {
      {"0 bytes", "", W::Empty},
      {"a text", "Titles of the night\n", W::NotPdf},
      {"a web page", "<html><body>404 Not Found</body></html>", W::NotPdf},
      {"a guide cut off in its first stream", guide.substr(0, guide.find("endstream") - 40), W::CutOff},
      {"a guide whose only stream is damaged", g::WriteGuidePdf(damaged), W::Damaged},
      {"a PDF without a track list", g::WriteGuidePdf({{{Row("A", "1"), Note("end")}}}), W::NoTrackList},
      {"a PDF of one bare header line", "%PDF-1.3\r\n%%EOF\r\n", W::NoTrackList},
      {"a track list without a track",
       g::WriteGuidePdf(g::PagesFromHours({{S("1時"), {}}}, g::GuideLayout::Positional, 1)), W::NoTracks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackTable table;
    ASSERT_EQ(LoadGuideBytes(guide, table).status, GuideLoadResult::Status::Read);
    const GuideLoadResult r = LoadGuideBytes(c.bytes, table);
    EXPECT_EQ(r.status, GuideLoadResult::Status::NotAGuide);
    EXPECT_EQ(r.notAGuide, c.why);
    EXPECT_EQ(test::Tracks(table), kThreeHourTracks);
    EXPECT_EQ(test::Hours(table), kThreeHourHours);
  }
  // A guide cut off after its first page keeps what it read: it is loaded.
  TrackTable table;
  // Searching from the back puts the cut into the last page's stream, so the earlier pages are
  // whole.
  const GuideLoadResult r = LoadGuideBytes(guide.substr(0, guide.rfind("endstream") - 40), table);
  EXPECT_EQ(r.status, GuideLoadResult::Status::Read);
  EXPECT_EQ(r.notAGuide, W::None);
  EXPECT_GE(table.TrackCount, 1);
}

}  // namespace
}  // namespace ts
