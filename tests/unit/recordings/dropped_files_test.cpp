/*
 * Tests a file drop in its two steps. PlanDrop turns the dropped paths, three settings and the
 * channel list into a plan: load a guide, import automatically, place recordings or do nothing.
 * CarryOutDrop then applies that plan to the track table and the row list and returns the
 * Shift-JIS status text to show. The planning tests name paths they never create, so their results
 * rest on the path text; AutoImportDrop writes real files, because an import looks for a numbered
 * series in the folder.
 */
#include "recordings/dropped_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sjis.h"
#include "test_files.h"
#include "track_fixtures.h"

namespace ts {
namespace {

using Paths = std::vector<std::filesystem::path>;

const std::vector<std::string> kChannels = {"400", "401", "402"};

// Cases fill this struct by position, so a field added in the middle shifts the values after it.
// Fields marked for one action are compared for that action alone; elsewhere they hold fillers
// such as -1 and 0.
struct PlanCase {
  const char* what;
  Paths files;
  bool autoImport, guideLoaded, sortOnDrop;
  DropAction action;
  Paths recordings;          // AutoImport / Place
  std::string guidePdf;      // LoadGuide
  // -1 when the PDF's name matches no channel.
  int channelIndex;          // LoadGuide
  // Counts each dropped path, although only the first is imported: two WAVs and a PDF give 3.
  int droppedCount;          // AutoImport
};

class PlanDropTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanDropTest, Decides) {
  const PlanCase& c = GetParam();
  const DropPlan plan = PlanDrop(c.files, c.autoImport, c.guideLoaded, c.sortOnDrop, kChannels);
  EXPECT_EQ(plan.action, c.action) << c.what;
  // Compared for every action, so a plan that loads a guide or does nothing must carry no
  // recordings.
  EXPECT_EQ(plan.recordings, c.recordings) << c.what;
  if (c.action == DropAction::LoadGuide) {
    EXPECT_EQ(plan.guidePdf, c.guidePdf) << c.what;
    // The drop's folder, absolute, with its separator: "/g/" here, the
    // current drive's \g\ on Windows.
    EXPECT_EQ(plan.guideFolder, std::filesystem::absolute("/g/")) << c.what;
    EXPECT_EQ(plan.channelIndex, c.channelIndex) << c.what;
  }
  if (c.action == DropAction::AutoImport) {
    EXPECT_EQ(plan.droppedCount, c.droppedCount) << c.what;
  }
}

// The position of a PDF matters differently by mode. Auto import looks at the first file alone, so
// a PDF in third place is ignored. With a guide loaded and auto import off, a PDF in fourth place
// still wins over the recordings. With neither, a recording in front of the PDF means nothing
// happens. Sorting compares characters, not numbers: take10 comes before take9 because "1" is less
// than "9".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanDropTest,
    ::testing::Values(
        PlanCase{"empty drop", {}, false, true, false, DropAction::None, {}, "", -1, 0},
        PlanCase{"auto import from the first file only",
                 {"/r/b.wav", "/r/a.wav", "/g/401.pdf"}, true, true, true,
                 DropAction::AutoImport, {"/r/b.wav"}, "", -1, 3},
        PlanCase{"auto import without a guide still imports", {"/r/a.wav"}, true, false, false,
                 DropAction::AutoImport, {"/r/a.wav"}, "", -1, 1},
        PlanCase{"auto import: a PDF first loads the guide", {"/g/402.pdf", "/r/a.wav"}, true,
                 true, false, DropAction::LoadGuide, {}, "/g/402.pdf", 2, 0},
        PlanCase{"no guide: recordings do nothing", {"/r/a.wav", "/g/401.pdf"}, false, false,
                 false, DropAction::None, {}, "", -1, 0},
        PlanCase{"no guide: a PDF in any case loads it", {"/g/401.PDF"}, false, false, false,
                 DropAction::LoadGuide, {}, "/g/401.PDF", 1, 0},
        PlanCase{"a PDF among recordings loads it and places none",
                 {"/r/1.wav", "/r/2.wav", "/r/3.wav", "/g/400.Pdf", "/r/4.wav"}, false, true, false,
                 DropAction::LoadGuide, {}, "/g/400.Pdf", 0, 0},
        PlanCase{"a PDF of no listed channel keeps the channel", {"/g/guide.pdf"}, false, true,
                 false, DropAction::LoadGuide, {}, "/g/guide.pdf", -1, 0},
        PlanCase{"only the whole name matches a channel", {"/g/x401.pdf"}, false, true, false,
                 DropAction::LoadGuide, {}, "/g/x401.pdf", -1, 0},
        PlanCase{"any other extension is a recording", {"/r/notes.txt", "/r/pdf", "/r/a.pdf.wav"},
                 false, true, false, DropAction::Place,
                 {"/r/notes.txt", "/r/pdf", "/r/a.pdf.wav"}, "", -1, 0},
        PlanCase{"unsorted keeps drop order", {"/r/take9.wav", "/r/take10.wav", "/r/Take1.wav"},
                 false, true, false, DropAction::Place,
                 {"/r/take9.wav", "/r/take10.wav", "/r/Take1.wav"}, "", -1, 0},
        PlanCase{"sorted ignoring case as plain text",
                 {"/r/take9.wav", "/r/take10.wav", "/r/Take1.wav"}, false, true, true,
                 DropAction::Place, {"/r/Take1.wav", "/r/take10.wav", "/r/take9.wav"}, "", -1, 0},
        PlanCase{"sorted by folder first", {"/b/a.wav", "/A/z.wav", "/a/y.wav"}, false, true,
                 true, DropAction::Place, {"/a/y.wav", "/A/z.wav", "/b/a.wav"}, "", -1, 0}),
    ts::testing::CaseName());

// The result is the reverse of the default order, so it can only come from the comparator passed
// in.
TEST(PlanDrop, UsesTheComparatorItIsGiven) {
  const auto descending = [](const std::filesystem::path& a, const std::filesystem::path& b) {
    return b < a;
  };
  const DropPlan plan =
      PlanDrop({"/r/a.wav", "/r/c.wav", "/r/b.wav"}, false, true, true, kChannels, descending);
  EXPECT_EQ(plan.recordings, (Paths{"/r/c.wav", "/r/b.wav", "/r/a.wav"}));
}

TEST(PlanDrop, ChannelNamesFoldOnlyOneByteLetters) {
  // ア is 0x83 0x41 and ヂ 0x83 0x61: second bytes that look like "A" and "a"
  // but are parts of different characters.
  const std::vector<std::string> channels = {"\x83\x41", "CH\x83\x61"};
  // Folding byte by byte would turn 0x41 into 0x61, make the two characters equal and return
  // channel 0.
  EXPECT_EQ(PlanDrop({u8"/g/ヂ.pdf"}, false, true, false, channels).channelIndex, -1);
  // The letters "ch" still fold to "CH" while the two-byte character after them must match
  // exactly.
  EXPECT_EQ(PlanDrop({u8"/g/chヂ.PDF"}, false, true, false, channels).channelIndex, 1);
}

TEST(CarryOutDrop, PlacesAndReportsTheCountToShow) {
  TrackTable table = ts::testing::MakeTable(3);
  RecordingRowVector rows;
  RebuildRecordingList(table, 0, NameRule{}, rows);
  // Four files meet three rows. Sorting comes before placing, so a, b and c get rows, d is left
  // over, and the status counts the 3 placed rather than the 4 dropped.
  const DropPlan plan = PlanDrop({"/r/b.wav", "/r/a.wav", "/r/c.wav", "/r/d.wav"}, false, true,
                                 true, kChannels);
  EXPECT_EQ(CarryOutDrop(plan, table, 0, rows, NameRule{}), DropStatusText(3));
  EXPECT_EQ(table.Entries[0].SourcePath, "/r/a.wav");
  EXPECT_EQ(table.Entries[2].SourcePath, "/r/c.wav");
}

TEST(CarryOutDrop, AutoImportWithoutAGuideShowsTheFilesDropped) {
  TrackTable table = ts::testing::MakeTable(0);  // no guide: no rows to fill
  RecordingRowVector rows;
  const DropPlan plan = PlanDrop({"/nowhere/rec001.wav"}, true, false, false, kChannels);
  EXPECT_EQ(CarryOutDrop(plan, table, 0, rows, NameRule{}), sjis::FromUtf8("1個のファイル名を取得しました。"));
}

// An automatic import from recordings made a moment ago (all in one hour).
class AutoImportDrop : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the file is complete before the
  // path is returned.
  std::filesystem::path Rec(const std::string& name) const {
    std::ofstream(dir_ / name) << "RIFF";
    return dir_ / name;
  }
  ts::test::TempFolder folder_{"titlesmith-auto-import-"};
  // Initialised from folder_, which must therefore stay declared above it.
  std::filesystem::path dir_ = folder_.path;
};

struct AutoImportCase {
  const char* what;
  std::vector<std::string> present;  // the recordings in the folder; the first one is dropped
  std::vector<std::string> byRow;    // each row's recording afterwards ("" none)
  std::string checks;                // each row's check mark afterwards
  std::string status;                // UTF-8
};

// The status counts files dropped, not files found: the first case fills two rows and still says
// 1. In the last case "rec01" leaves the stem "re", so re000.wav goes to row 0, the search ends at
// the absent re001, and the dropped file itself is not placed.
TEST_F(AutoImportDrop, SaysWhatItFoundOrWhyItFoundNoSeries) {
  const AutoImportCase cases[] = {
      {"a numbered series", {"rec001.wav", "rec002.wav"}, {"rec001.wav", "rec002.wav", "/elsewhere/kept.wav"}, "100",
       "1個のファイル名を取得しました。"},
      // The number is the name's last three characters: "c01" is none, and
      // the series searched from "re000" is not there. The rows stay as
      // they were, the one without a check mark too.
      {"a name that does not end in three digits", {"rec01.wav", "rec02.wav"}, {"", "", "/elsewhere/kept.wav"},
       "101", "連番の録音が見つかりません（ファイル名の最後が3桁の数字ではありません）"},
      {"a name without a number whose series from 000 is there", {"rec01.wav", "re000.wav"},
       {"re000.wav", "", "/elsewhere/kept.wav"}, "100", "1個のファイル名を取得しました。"},
  };
  for (const AutoImportCase& c : cases) {
    // The cases share one folder, and a series file left by an earlier case could be picked up by
    // a later one.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const std::string& name : c.present) Rec(name);
    TrackTable table = ts::testing::MakeTable(3);
    RecordingRowVector rows;
    RebuildRecordingList(table, 0, NameRule{}, rows);
    // This recording lies outside the folder and must survive each case, since no series here
    // reaches row 2.
    table.Entries[2].SourcePath = "/elsewhere/kept.wav";
    // The marks start as "101". A failed import leaves them so; a successful one clears row 2,
    // which it gave nothing, and leaves row 1 unchecked even when it fills it.
    rows.SetChecked(1, false);

    const DropPlan plan = PlanDrop({dir_ / c.present.front()}, true, true, false, kChannels);
    EXPECT_EQ(CarryOutDrop(plan, table, 0, rows, NameRule{}), sjis::FromUtf8(c.status)) << c.what;
    std::string checks;
    for (int r = 0; r < 3; ++r) {
      checks += rows.Checked(r) ? '1' : '0';
      const std::filesystem::path& source = table.Entries[static_cast<std::size_t>(r)].SourcePath;
      const std::string& expected = c.byRow[static_cast<std::size_t>(r)];
      // A leading slash marks a full path; other names lie in the test folder. The empty check
      // must come first, as front() on an empty string is undefined.
      EXPECT_EQ(source, expected.empty() || expected.front() == '/' ? std::filesystem::path(expected) : dir_ / expected)
          << c.what << ", row " << r;
    }
    EXPECT_EQ(checks, c.checks) << c.what;
  }
}

TEST(DropStatusText, ShowsNothingForNoFiles) {
  EXPECT_EQ(DropStatusText(0), "");
  // The digits need no conversion, being the same bytes in UTF-8 and Shift-JIS.
  EXPECT_EQ(DropStatusText(12), "12" + sjis::FromUtf8("個のファイル名を取得しました。"));
}

}  // namespace
}  // namespace ts
