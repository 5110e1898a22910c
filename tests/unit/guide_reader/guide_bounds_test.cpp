// Every bound of a guide load, each met by a small guide written here with
// the bound set low: beyond it the load fails cleanly, with the per-stream
// error where one stream is at fault (the other streams are read) and a
// reason for the whole file where the whole file is (the table keeps the
// previous guide). The defaults are met with the real figures where that is
// cheap (a sparse file, /dev/zero).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_load.h"
#include "test_files.h"

namespace ts {
namespace {

namespace g = guidepdf;
using Status = GuideLoadResult::Status;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// A page whose content stream is `content` as it stands.
g::GuidePage RawPage(std::string content) {
  g::GuidePage p;
  p.content = std::move(content);
  p.padding = 120;  // long enough to be taken up
  return p;
}

// A positional guide of `rows` rows (the footer closes the last one).
std::vector<g::GuidePage> RowPages(int rows) {
  g::GuidePage p;
  p.items.push_back(g::ColumnHeader());
  for (int i = 0; i < rows; ++i) p.items.push_back(g::Row("T" + std::to_string(i), "P" + std::to_string(i)));
  p.items.push_back(g::Note("end"));
  return {p};
}

std::string ArrayGuide(const std::vector<g::GuideItem>& items) {
  g::GuidePdfOptions o;
  o.layout = g::GuideLayout::Array;
  g::GuidePage p;
  p.items.push_back(g::ColumnHeader());
  p.items.insert(p.items.end(), items.begin(), items.end());
  return g::WriteGuidePdf({p}, o);
}

std::vector<g::GuideItem> ArrayRows(int n, std::size_t titleBytes = 2) {
  std::vector<g::GuideItem> items;
  for (int i = 0; i < n; ++i) items.push_back(g::Row(std::string(titleBytes, 'a'), "p"));
  return items;
}

// The table of an earlier load, which a load that ends early must leave.
TrackTable Previous() {
  TrackTable t;
  t.Entries = {{"old0", "p0", "/rec/0.wav", false}, {"old1", "p1", "/rec/1.wav", true}, {"next", "", {}, true}};
  t.TrackCount = 2;
  t.HourStart = {0, 1};
  t.HourLabel = {"h1", "h2"};
  return t;
}

void ExpectPrevious(const TrackTable& t) {
  const TrackTable p = Previous();
  ASSERT_EQ(t.Entries.size(), p.Entries.size());
  for (std::size_t i = 0; i < p.Entries.size(); ++i) {
    EXPECT_EQ(t.Entries[i].Title, p.Entries[i].Title);
    EXPECT_EQ(t.Entries[i].Performer, p.Entries[i].Performer);
    EXPECT_EQ(t.Entries[i].SourcePath, p.Entries[i].SourcePath);
    EXPECT_EQ(t.Entries[i].DefaultChecked, p.Entries[i].DefaultChecked);
  }
  EXPECT_EQ(t.TrackCount, p.TrackCount);
  EXPECT_EQ(t.HourStart, p.HourStart);
  EXPECT_EQ(t.HourLabel, p.HourLabel);
}

struct BoundCase {
  const char* name;
  std::function<void(GuideLimits&)> lower;  // the bound set low for the case
  std::function<std::string()> guide;
  Status status;
  std::string reason;       // EndedEarly: the end reason; Read: the one stream failure's reason
  int tracks = -1;          // Read: the tracks counted from the other streams
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class GuideBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(GuideBound, EndsCleanlyBeyondIt) {
  const BoundCase& c = GetParam();
  GuideLimits limits;
  c.lower(limits);
  TrackTable table = Previous();
  const GuideLoadResult r = LoadGuideBytes(c.guide(), table, limits);
  ASSERT_EQ(r.status, c.status);
  if (c.status == Status::EndedEarly) {
    EXPECT_EQ(r.endReason, c.reason);
    ExpectPrevious(table);
  } else {
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].reason, c.reason);
    EXPECT_EQ(table.TrackCount, c.tracks);
  }
}

// The same guide within the bound is read whole: loaded when it holds
// tracks, else no guide, but never ended early.
TEST_P(GuideBound, IsReadWithTheDefaultBounds) {
  const BoundCase& c = GetParam();
  TrackTable table = Previous();
  const GuideLoadResult r = LoadGuideBytes(c.guide(), table);
  EXPECT_TRUE(r.status == Status::Read || r.status == Status::NotAGuide) << static_cast<int>(r.status);
  if (c.status == Status::Read) {
    EXPECT_EQ(r.status, Status::Read);
  }
  EXPECT_TRUE(r.failures.empty()) << r.failures[0].reason;
}

const BoundCase kBounds[] = {
    {"file_bytes", [](GuideLimits& l) { l.FileBytes = 100; },
     [] { return g::WriteGuidePdf(RowPages(3)); }, Status::EndedEarly,
     "the guide file is larger than 100 bytes"},
    {"scan_stack_entries", [](GuideLimits& l) { l.StackEntries = 50; },
     [] {
       g::PdfBuilder b;
       b.Text(Repeat("1 ", 51));  // tokens waiting for an "obj" that never comes
       return b.Bytes();
     },
     Status::EndedEarly, "more than 50 tokens or 4194304 bytes wait on the token stack"},
    {"scan_stack_bytes", [](GuideLimits& l) { l.StackBytes = 64; },
     [] {
       g::PdfBuilder b;
       b.Object(3, std::string(65, '7'));
       return b.Bytes();
     },
     Status::EndedEarly, "more than 16384 tokens or 64 bytes wait on the token stack"},
    // 32 million "0 " tokens in one content stream, scaled down: that stream
    // fails, the others are read.
    {"page_stack_entries", [](GuideLimits& l) { l.StackEntries = 100; },
     [] {
       std::vector<g::GuidePage> pages = RowPages(3);
       pages.push_back(RawPage("BT " + Repeat("0 ", 101) + "ET"));
       return g::WriteGuidePdf(pages);
     },
     Status::Read, "more than 100 tokens or 4194304 bytes wait on the token stack", 3},
    {"records", [](GuideLimits& l) { l.Records = 10; },
     [] {
       g::PdfBuilder b;
       for (int i = 1; i <= 11; ++i) b.Object(i, "<< /Type /Page >>");
       return b.Bytes();
     },
     Status::EndedEarly, "more than 10 objects"},
    {"record_bytes", [](GuideLimits& l) { l.RecordBytes = 100; },
     [] {
       g::PdfBuilder b;
       b.Object(3, std::string(60, '7'));
       b.Object(4, std::string(41, '7'));
       return b.Bytes();
     },
     Status::EndedEarly, "the objects' entries hold more than 100 bytes"},
    {"streams", [](GuideLimits& l) { l.Streams = 5; },
     [] {
       std::vector<g::GuidePage> pages = RowPages(1);
       for (int i = 0; i < 5; ++i) pages.push_back(RawPage("BT ET"));
       return g::WriteGuidePdf(pages);
     },
     Status::EndedEarly, "more than 5 streams"},
    {"stream_inflated_bytes", [](GuideLimits& l) { l.StreamInflatedBytes = 5000; },
     [] {
       std::vector<g::GuidePage> pages = RowPages(2);
       pages.push_back(RawPage(std::string(5001, ' ')));
       return g::WriteGuidePdf(pages);
     },
     Status::Read, "compressed data inflates beyond 5000 bytes", 2},
    // Streams that each stay within their own bound but together go far
    // beyond a guide: the whole file is at fault.
    {"load_inflated_bytes",
     [](GuideLimits& l) {
       l.StreamInflatedBytes = 5000;
       l.LoadInflatedBytes = 12000;
     },
     [] {
       std::vector<g::GuidePage> pages = RowPages(2);
       for (int i = 0; i < 3; ++i) pages.push_back(RawPage(std::string(4500, ' ')));
       return g::WriteGuidePdf(pages);
     },
     Status::EndedEarly, "the guide's streams inflate to more than 12000 bytes in all"},
    {"tracks", [](GuideLimits& l) { l.Tracks = 10; }, [] { return ArrayGuide(ArrayRows(11)); },
     Status::EndedEarly, "the guide holds more than 10 tracks"},
    {"hours", [](GuideLimits& l) { l.Hours = 3; },
     [] {
       std::vector<g::GuideItem> items;
       for (int h = 0; h < 4; ++h) {
         items.push_back(g::Heading("hour" + std::to_string(h)));
         items.push_back(g::Row("t", "p"));
       }
       return ArrayGuide(items);
     },
     Status::EndedEarly, "the guide holds more than 3 hours"},
    {"text_bytes", [](GuideLimits& l) { l.TextBytes = 256; }, [] { return ArrayGuide(ArrayRows(2, 257)); },
     Status::EndedEarly, "the guide holds a title or performer longer than 256 bytes"},
    {"title_bytes_positional", [](GuideLimits& l) { l.TextBytes = 256; },
     [] {
       g::GuidePage p;
       p.items = {g::ColumnHeader(), g::Row("a", "b"), g::TwoLineRow(std::string(200, 't'), std::string(57, 'u'), "c"),
                  g::Note("end")};
       return g::WriteGuidePdf({p});
     },
     Status::EndedEarly, "the guide holds a title longer than 256 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Limits, GuideBound, ::testing::ValuesIn(kBounds),
                         [](const auto& c) { return std::string(c.param.name); });

// At each bound exactly, the guide is read.
TEST(GuideBoundEdge, AtTheBoundTheGuideIsRead) {
  GuideLimits limits;
  limits.Tracks = 10;
  limits.TextBytes = 256;
  TrackTable table;
  GuideLoadResult r = LoadGuideBytes(ArrayGuide(ArrayRows(10, 256)), table, limits);
  ASSERT_EQ(r.status, Status::Read);
  EXPECT_EQ(table.TrackCount, 10);
  EXPECT_EQ(table.Entries[9].Title.size(), 256u);
}

class GuideFileBound : public ::testing::Test {
 protected:
  ts::test::TempFolder temp{"guide_bounds_test_"};
  std::filesystem::path dir = temp.path;
};

// A guide file larger than 64 MiB is not read at all (the file is sparse,
// so this costs nothing); one byte less is read.
TEST_F(GuideFileBound, FileLargerThan64MiBIsNotRead) {
  const std::filesystem::path guide = dir / "401.pdf";
  ASSERT_TRUE(g::WriteFile(guide, g::WriteGuidePdf(RowPages(3))));
  const auto size = std::filesystem::file_size(guide);
  std::filesystem::resize_file(guide, (std::uintmax_t{64} << 20) + 1);
  TrackTable table = Previous();
  GuideLoadResult r = LoadGuideFile(guide, table);
  EXPECT_EQ(r.status, Status::EndedEarly);
  EXPECT_EQ(r.openFailure, GuideLoadResult::OpenFailure::TooLarge);
  EXPECT_EQ(r.endReason, "the guide file is larger than 67108864 bytes");
  ExpectPrevious(table);

  // Filled up to 64 MiB exactly with spaces after its end, it is read.
  std::filesystem::resize_file(guide, size);
  {
    std::ofstream out(guide, std::ios::binary | std::ios::app);
    out << std::string((std::size_t{64} << 20) - size, ' ');
  }
  ASSERT_EQ(std::filesystem::file_size(guide), std::uintmax_t{64} << 20);
  r = LoadGuideFile(guide, table);
  EXPECT_EQ(r.status, Status::Read);
  EXPECT_EQ(table.TrackCount, 3);
}

// A file that never ends is read up to the bound and no further.
TEST_F(GuideFileBound, EndlessDeviceEndsAtTheBound) {
  TrackTable table = Previous();
  GuideLimits limits;
  limits.FileBytes = 1 << 20;
  GuideLoadResult r = LoadGuideFile("/dev/zero", table, limits);
  EXPECT_EQ(r.status, Status::EndedEarly);
  EXPECT_EQ(r.openFailure, GuideLoadResult::OpenFailure::TooLarge);
  ExpectPrevious(table);
  r = LoadGuideFile("/dev/zero", table);
  EXPECT_EQ(r.endReason, "the guide file is larger than 67108864 bytes");
}

}  // namespace
}  // namespace ts
