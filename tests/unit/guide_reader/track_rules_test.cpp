// The track-table rules fed report by report, and the character mapping.
#include <gtest/gtest.h>

#include "guide_reader/track_rules.h"
#include "test_util.h"

namespace ts {
namespace {

using test::S;

class TrackRules : public ::testing::Test {
 protected:
  TrackRules() { b.StartLoad(); }

  // A TextRun of a fresh LineText; returns what the rules left of it.
  std::string Run(std::string text, float x) {
    b.TextRun(text, 0, x);
    return text;
  }
  void Headers(float titleX = 40, float performerX = 300) {
    Run(S("楽曲タイトル"), titleX);
    Run(S("演奏者名"), performerX);
  }

  TrackTable table;
  TrackTableBuilder b{table};
};

TEST_F(TrackRules, CellsAreToldApartByStrictBoundsAroundTheHeaders) {
  struct Case {
    float x;
    const char* title;
    const char* performer;
  };
  const Case cases[] = {{40, "X", ""},   {49.9f, "X", ""}, {30.01f, "X", ""}, {50, "", ""},  {30, "", ""},
                        {295, "", "X"},  {309.9f, "", "X"}, {310, "", ""},    {290, "", ""}, {170, "", ""}};
  for (const Case& c : cases) {
    TrackTable t;
    TrackTableBuilder rules(t);
    rules.StartLoad();
    std::string header = S("楽曲タイトル"), performerHeader = S("演奏者名"), cell = "X";
    rules.TextRun(header, 0, 40);
    rules.TextRun(performerHeader, 0, 300);
    rules.TextRun(cell, 0, c.x);
    EXPECT_EQ(t.Entries[0].Title, c.title) << c.x;
    EXPECT_EQ(t.Entries[0].Performer, c.performer) << c.x;
    // A cell that fills nothing leaves LineText to grow.
    EXPECT_EQ(cell.empty(), *c.title || *c.performer) << c.x;
  }
}

TEST_F(TrackRules, HeadersAreLookedForUntilBothAreFound) {
  EXPECT_EQ(Run("A", 40), "A");  // no row before the headers
  Run(S("演奏者名"), 300);
  EXPECT_EQ(b.PerformerColumnX, 300);
  EXPECT_EQ(b.TitleColumnX, -1);
  EXPECT_EQ(Run(S("楽曲タイトル"), 41), S("楽曲タイトル"));  // not emptied
  EXPECT_EQ(b.TitleColumnX, 41);
  EXPECT_EQ(table.Entries[0].Title, "");
}

TEST_F(TrackRules, TitleAfterPerformerBeginsTheNextRow) {
  Headers();
  Run("A", 40);
  Run("1", 300);
  Run("B", 40);
  Run("more", 40);  // a title in two strings is joined
  Run("2", 300);
  EXPECT_EQ(b.RowIndex, 1);
  EXPECT_EQ(table.Entries[0].Title, "A");
  EXPECT_EQ(table.Entries[1].Title, "Bmore");
  EXPECT_EQ(table.Entries[1].Performer, "2");
  b.Finish();
  EXPECT_EQ(table.TrackCount, 1);  // the open row is not counted
}

TEST_F(TrackRules, HeadingsMakeHoursOnceARowHasBegun) {
  Headers();
  b.FontChange("/F0");
  Run("Hour 1", 40);
  b.FontChange("/F1");
  Run("A", 40);
  Run("1", 300);
  Run("B", 40);
  Run("2", 300);
  b.FontChange("/F0");
  std::string heading = "Hour";
  b.TextRun(heading, 0, 100);
  heading += " 2";  // a heading in two strings is stored whole
  b.TextRun(heading, 4, 130);
  b.FontChange("/F1");
  Run("C", 40);
  Run("3", 300);
  Run("end", 40);
  b.Finish();
  EXPECT_EQ(test::Hours(table), (test::HourList{{0, "Hour 1"}, {2, "Hour 2"}}));
  EXPECT_EQ(table.TrackCount, 3);
}

TEST_F(TrackRules, FontChangesAreIgnoredWhileTheTitleHeaderIsNotRight) {
  // Before the headers, and with the title header at 0.
  b.FontChange("/F0");
  EXPECT_FALSE(b.HeadingMode);
  Headers(0, 300);
  b.FontChange("/F0");
  EXPECT_FALSE(b.HeadingMode);
}

TEST_F(TrackRules, ArrayRowsCloseAtOnce) {
  b.StartArrayStream();
  b.RowPair("A", "1");
  b.SingleString("B", false);
  b.SingleString("2", false);
  b.SingleString("ignored", false);  // LastCell is set
  b.ClearLastCell();
  b.SingleString("C", false);
  b.SingleString("line 2", true);
  b.SingleString("3", false);
  b.Finish();
  EXPECT_EQ(test::Tracks(table), (test::TrackList{{"A", "1"}, {"B", "2"}, {"Cline 2", "3"}}));
}

TEST_F(TrackRules, ArrayHeadingsSetHourStartAndLabel) {
  b.StartArrayStream();
  b.HeadingToggle();
  b.SingleString("H1", false);
  b.HeadingToggle();
  b.RowPair("A", "1");
  b.RowPair("B", "2");
  b.HeadingToggle();
  b.SingleString("H2", false);
  b.HeadingToggle();
  b.RowPair("C", "3");
  b.Finish();
  EXPECT_EQ(test::Hours(table), (test::HourList{{0, "H1"}, {2, "H2"}}));
  EXPECT_EQ(table.TrackCount, 3);
}

TEST_F(TrackRules, FinishEmptiesSourcePathOfCountedTracksOnly) {
  table.Entries.resize(5);
  for (auto& e : table.Entries) {
    e.SourcePath = "/rec/x.wav";
    e.DefaultChecked = false;
  }
  b.StartLoad();
  b.StartArrayStream();
  b.RowPair("A", "1");
  b.RowPair("B", "2");
  b.Finish();
  ASSERT_EQ(table.TrackCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(table.Entries[i].SourcePath.empty()) << i;
    EXPECT_TRUE(table.Entries[i].DefaultChecked) << i;
  }
  EXPECT_TRUE(table.Entries[2].DefaultChecked);  // the emptied next row
  EXPECT_EQ(table.Entries[3].SourcePath, "/rec/x.wav");
  EXPECT_FALSE(table.Entries[4].DefaultChecked);
}

// Texts are joined whole up to their bound (4096 bytes, far beyond the
// guides' 255); a text that grows past it ends the load (OverLimit).
TEST_F(TrackRules, TextsAreKeptWholeUpToTheirBound) {
  Headers();
  std::string half(2048, 'T');
  Run(half, 40);
  Run(half, 40);
  Run("P", 300);
  Run("next", 40);
  EXPECT_EQ(b.OverLimit(), "");
  b.Finish();
  EXPECT_EQ(table.Entries[0].Title.size(), 4096u);

  Run("P", 300);
  Run(std::string(4097, 'U'), 40);
  EXPECT_EQ(b.OverLimit(), "a title longer than 4096 bytes");
}

TEST(MapForbiddenCharacters, Cases) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"AC/DC", S("AC／DC")},
      {"What?", S("What？")},
      {"\\/:;*?\"<>|", S("￥／：；＊？”＜＞｜")},
      {S("ソ"), S("ソ")},                  // 0x83 0x5C: the second byte is no backslash
      {S("表示"), S("表示")},              // 0x95 0x5C
      {S("ソ") + "\\", S("ソ￥")},
      {"\x83/", "\x83/"},                 // a lead byte takes the next byte with it
      {"A\x83", "A\x83"},                 // a lead byte at the end
      {"\xb1/", "\xb1" + S("／")},        // half-width katakana is one byte
      {"", ""},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    MapForbiddenCharacters(text);
    EXPECT_EQ(text, c.out) << test::U(c.in);
  }
}

TEST(MapForbiddenCharacters, TableMapsPerformerAndTitleOfCountedTracks) {
  TrackTable table;
  table.Entries = {{"a/b", "c:d", {}, true}, {"e?f", "g|h", {}, true}, {"i*j", "k<l", {}, true}};
  table.TrackCount = 2;
  MapForbiddenCharacters(table);
  EXPECT_EQ(table.Entries[0].Title, S("a／b"));
  EXPECT_EQ(table.Entries[0].Performer, S("c：d"));
  EXPECT_EQ(table.Entries[1].Title, S("e？f"));
  EXPECT_EQ(table.Entries[1].Performer, S("g｜h"));
  EXPECT_EQ(table.Entries[2].Title, "i*j");  // not counted
}

}  // namespace
}  // namespace ts
