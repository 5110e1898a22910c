/*
 * Checks the text CopyTrackList returns, character for character, line ends included. Each test
 * builds a small table, lets RebuildRecordingList fill the rows under a name rule, and then asks
 * for a copy in one layout. The rows decide which lines appear and how the file names read; the
 * other layouts take performer and title from the table and the separator from the rule passed at
 * the call.
 */
#include "recordings/track_export.h"

#include <gtest/gtest.h>

#include "track_fixtures.h"

namespace ts {
namespace {

// Two tracks: performers P1, P2 and titles T1, T2.
TrackTable TwoTracks() {
  TrackTable table = ts::testing::MakeTable(2);
  table.Entries[0].Performer = "P1";
  table.Entries[0].Title = "T1";
  table.Entries[1].Performer = "P2";
  table.Entries[1].Title = "T2";
  return table;
}

struct ExportCase {
  const char* what;
  int layout;
  bool titleFirst;
  std::string pad;
  std::vector<bool> checked;
  std::string expected;
};

class CopyTrackListTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CopyTrackListTest, WritesTheLayout) {
  const ExportCase& c = GetParam();
  const TrackTable table = TwoTracks();
  NameRule rule;
  rule.titleFirst = c.titleFirst;
  rule.separatorPad = c.pad;
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, rule, rows);
  for (std::size_t r = 0; r < c.checked.size(); ++r) rows.SetChecked(static_cast<int>(r), c.checked[r]);
  EXPECT_EQ(CopyTrackList(table, 0, rows, c.layout, rule), c.expected) << c.what;
}

// In the no-separator layout the line end depends on a row's place in the whole list, not among
// the checked rows: with row 1 unchecked, row 0 still ends in \r\n, and row 1 checked alone has
// none. With no layout selected (-1) the fields are joined the same way, but every line ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTrackListTest,
    ::testing::Values(
        ExportCase{"CSV", kExportCsv, false, " ", {true, true}, "P1,T1\r\nP2,T2\r\n"},
        ExportCase{"separator with spaces", kExportSeparator, false, " ", {true, false},
                   "P1 - T1\r\n"},
        ExportCase{"separator without spaces", kExportSeparator, false, "", {true, false},
                   "P1-T1\r\n"},
        ExportCase{"space", kExportSpace, false, " ", {true, true}, "P1 T1\r\nP2 T2\r\n"},
        ExportCase{"tab, title first", kExportTab, true, " ", {true, false}, "T1\tP1\r\n"},
        ExportCase{"file names", kExportFileNames, false, " ", {true, true},
                   "P1 - T1.wav\r\nP2 - T2.wav\r\n"},
        ExportCase{"no separator: no line end after the last row", kExportNoSeparator, false, " ",
                   {true, true}, "P1T1\r\nP2T2"},
        ExportCase{"no separator, last row unchecked: every line ends", kExportNoSeparator, false,
                   " ", {true, false}, "P1T1\r\n"},
        ExportCase{"no separator, only the last row checked: no line end at all",
                   kExportNoSeparator, false, " ", {false, true}, "P2T2"},
        ExportCase{"no layout selected", -1, false, " ", {true, true}, "P1T1\r\nP2T2\r\n"},
        ExportCase{"no checked rows", kExportCsv, false, " ", {false, false}, ""}),
    ts::testing::CaseName());

TEST(CopyTrackList, FieldsAreNotQuotedAndRowEditsShowOnlyAsFileNames) {
  TrackTable table = TwoTracks();
  table.Entries[0].Title = "Hello, \"World\"\tagain";
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  // Row 1's new text leaves its performer and title in the table alone, so the CSV line still
  // reads P2,T2.
  rows.SetText(1, "Edited.wav");
  EXPECT_EQ(CopyTrackList(table, 0, rows, kExportCsv, NameRule{}),
            "P1,Hello, \"World\"\tagain\r\nP2,T2\r\n");
  EXPECT_EQ(CopyTrackList(table, 0, rows, kExportFileNames, NameRule{}),
            "P1 - Hello, \"World\"\tagain.wav\r\nEdited.wav\r\n");
}

TEST(CopyTrackList, FollowsTheListFromTheChosenHourAndTheCurrentSeparator) {
  // Hour index 1 starts at track 2, so the list begins with P2 and then wraps round to tracks 0
  // and 1.
  const TrackTable table = ts::testing::MakeTable(3, {0, 2});
  RecordingRowVector rows;
  RebuildRecordingList(table, 1, NameRule{}, rows);
  NameRule changed;  // Edit2 changed after the list was built
  changed.separator = "/";
  EXPECT_EQ(CopyTrackList(table, 1, rows, kExportSeparator, changed),
            "P2 / T2\r\nP0 / T0\r\nP1 / T1\r\n");
}

}  // namespace
}  // namespace ts
