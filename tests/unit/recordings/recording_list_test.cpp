/*
 * Checks how the recordings list is laid out for a track table and a chosen hour. Rows start at
 * that hour's first track and wrap round to track 0, and the rebuild tests expect names and checks
 * in that same order. Tables come from MakeTable, and some are then altered to reach an edge case.
 */
#include "recordings/recording_list.h"

#include <gtest/gtest.h>

#include "track_fixtures.h"

namespace ts {
namespace {

using ts::testing::MakeTable;

struct TrackOfRowCase {
  const char* what;
  int trackCount;
  // First track of each hour: {0, 2, 4} with five tracks means tracks 0-1, 2-3 and 4.
  std::vector<int> hourStarts;
  int hour;
  std::vector<int> expectedTracks;  // TrackOfRow for rows 0, 1, ...
};

class TrackOfRowTest : public ::testing::TestWithParam<TrackOfRowCase> {};

TEST_P(TrackOfRowTest, MapsRowsToTracks) {
  const TrackOfRowCase& c = GetParam();
  const TrackTable table = MakeTable(c.trackCount, c.hourStarts);
  for (std::size_t r = 0; r < c.expectedTracks.size(); ++r)
    EXPECT_EQ(TrackOfRow(table, c.hour, static_cast<int>(r)), c.expectedTracks[r])
        << c.what << ", row " << r;
}

// In the wrapping case hour 2 starts at track 4, so row 1 is (4 + 1) mod 5 = 0. Without tracks the
// result is -1, which must not be used as an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackOfRowTest,
    ::testing::Values(
        TrackOfRowCase{"first hour", 5, {0, 2, 4}, 0, {0, 1, 2, 3, 4}},
        TrackOfRowCase{"later hour wraps to track 0", 5, {0, 2, 4}, 2, {4, 0, 1, 2, 3}},
        TrackOfRowCase{"no hour selected counts as the first", 5, {0, 2, 4}, -1, {0, 1, 2}},
        TrackOfRowCase{"hour beyond the guide counts as the first", 5, {0, 2, 4}, 7, {0, 1}},
        TrackOfRowCase{"no tracks reaches no entry", 0, {0}, 0, {-1}}),
    ts::testing::CaseName());

TEST(TrackOfRow, StaysInsideTheEntriesTheTableHolds) {
  TrackTable table = MakeTable(3, {0, 2});
  table.TrackCount = 10;  // more than the entries held: only those are reachable
  EXPECT_EQ(UsableTrackCount(table), 3);
  // Row 1 of hour 1 is 2 + 1 = 3, which wraps to 0 at the three held entries; wrapping at 10 would
  // give 3, past the last entry.
  EXPECT_EQ(TrackOfRow(table, 1, 1), 0);
}

TEST(HourOfTrack, FindsTheHourHoldingTheTrack) {
  const TrackTable table = MakeTable(9, {0, 3, 6});
  const int expected[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (int t = 0; t < 9; ++t) EXPECT_EQ(HourOfTrack(table, t), expected[t]) << "track " << t;
}

TEST(RebuildRecordingList, OneRowPerTrackFromTheChosenHourWithDefaultChecks) {
  TrackTable table = MakeTable(4, {0, 2});
  table.Entries[1].DefaultChecked = false;
  RecordingRowVector rows;
  // Must be gone afterwards: a rebuild replaces the rows instead of adding to them.
  rows.Add("stale", true);
  RebuildRecordingList(table, 1, NameRule{}, rows);
  // Hour 1 starts at track 2, so unchecked track 1 comes last.
  const std::vector<RecordingRowVector::Row> expected = {
      {"P2 - T2.wav", true}, {"P3 - T3.wav", true}, {"P0 - T0.wav", true}, {"P1 - T1.wav", false}};
  EXPECT_EQ(rows.rows(), expected);
}

TEST(RebuildRecordingList, RecordingsStayWithTheirTracksAndEditsAreDiscarded) {
  TrackTable table = MakeTable(4, {0, 2});
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  // Set in the table, not in a row, so the rebuild keeps it and the name takes its upper-case
  // extension.
  table.Entries[3].SourcePath = "/rec/take.WAV";
  rows.SetText(0, "edited.wav");
  rows.SetChecked(1, false);

  NameRule titleFirst;
  titleFirst.titleFirst = true;
  RebuildRecordingList(table, 1, titleFirst, rows);
  // Stops on a wrong count, before rows 1 to 3 are read.
  ASSERT_EQ(rows.Count(), 4);
  EXPECT_EQ(rows.Text(1), "T3 - P3.WAV");  // track 3 is row 1 from hour 2 on
  EXPECT_EQ(rows.Text(2), "T0 - P0.wav");  // the edit of track 0's row is gone
  EXPECT_TRUE(rows.Checked(3));            // the hand-made uncheck of track 1 too
  EXPECT_EQ(table.Entries[3].SourcePath, "/rec/take.WAV");
}

TEST(RebuildRecordingList, NoTracksGiveAnEmptyList) {
  TrackTable table = MakeTable(0);
  RecordingRowVector rows;
  rows.Add("stale", true);
  RebuildRecordingList(table, 0, NameRule{}, rows);
  EXPECT_EQ(rows.Count(), 0);
}

}  // namespace
}  // namespace ts
