// Inflating a stream's bytes: zlib format, a checksum cut short tolerated,
// corrupt or cut deflate data refused.
#include <gtest/gtest.h>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_container.h"

namespace ts {
namespace {

std::string Content(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; s.size() < size; ++i) s += "BT 40 " + std::to_string(i * 7919 % 1000) + " TD (row) Tj ET\n";
  s.resize(size);
  return s;
}

struct Extracted {
  bool ok;
  std::string content;
  std::string reason;
};

Extracted Extract(std::string_view file, std::size_t offset, std::int64_t n) {
  Extracted e;
  e.ok = ExtractStream(file, offset, n, e.content, e.reason);
  return e;
}

TEST(ExtractStream, InflatesFromTheOffset) {
  const std::string content = Content(3000);
  const std::string data = guidepdf::Deflate(content);
  const std::string file = "garbage before" + data + "endstream";
  Extracted e = Extract(file, 14, static_cast<std::int64_t>(data.size()));
  ASSERT_TRUE(e.ok) << e.reason;
  EXPECT_EQ(e.content, content);
}

TEST(ExtractStream, ChecksumCutShortIsTolerated) {
  const std::string content = Content(500);
  const std::string data = guidepdf::Deflate(content);
  for (int cut = 0; cut <= 4; ++cut) {
    Extracted e = Extract(data, 0, static_cast<std::int64_t>(data.size()) - cut);
    EXPECT_TRUE(e.ok) << "checksum cut by " << cut << ": " << e.reason;
    EXPECT_EQ(e.content, content) << "checksum cut by " << cut;
  }
}

TEST(ExtractStream, BytesAfterTheCompressedDataAreIgnored) {
  const std::string content = Content(500);
  const std::string file = guidepdf::Deflate(content) + "\r\nendstream\r\nendobj\r\n";
  Extracted e = Extract(file, 0, static_cast<std::int64_t>(file.size()));
  ASSERT_TRUE(e.ok) << e.reason;
  EXPECT_EQ(e.content, content);
}

TEST(ExtractStream, LargeContentIsInflatedWhole) {
  const std::string content = Content(1'000'000);
  const std::string data = guidepdf::Deflate(content);
  Extracted e = Extract(data, 0, static_cast<std::int64_t>(data.size()));
  ASSERT_TRUE(e.ok) << e.reason;
  EXPECT_EQ(e.content, content);
}

TEST(ExtractStream, ContentInflatingBeyondTheLimitIsRefused) {
  // A few kilobytes of zeros that inflate past the limit: refused as a
  // per-stream error instead of filling memory.
  const std::string data = guidepdf::Deflate(std::string(kMaxInflatedStreamBytes + 1, '\0'));
  Extracted e = Extract(data, 0, static_cast<std::int64_t>(data.size()));
  EXPECT_FALSE(e.ok);
  EXPECT_NE(e.reason.find("inflates beyond"), std::string::npos) << e.reason;
  EXPECT_TRUE(e.content.empty());
}

struct DamageCase {
  const char* name;
  void (*damage)(std::string& data);
  std::int64_t cut;  // bytes left out at the end
  const char* reason;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class ExtractDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ExtractDamageTest, FailsWithReason) {
  std::string data = guidepdf::Deflate(Content(2000));
  GetParam().damage(data);
  Extracted e = Extract(data, 0, static_cast<std::int64_t>(data.size()) - GetParam().cut);
  EXPECT_FALSE(e.ok);
  EXPECT_NE(e.reason.find(GetParam().reason), std::string::npos) << e.reason;
  EXPECT_TRUE(e.content.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractDamageTest,
    ::testing::Values(
        DamageCase{"WrongHeaderCheck", [](std::string& d) { d[1] = static_cast<char>(d[1] + 1); }, 0, "header check"},
        DamageCase{"NotDeflate", [](std::string& d) { d[0] = 0x09; d[1] = static_cast<char>(31 - (0x09 * 256) % 31); }, 0,
                   "compression method"},
        DamageCase{"InvalidBlockType", [](std::string& d) { d[2] = static_cast<char>(d[2] | 0x06); }, 0, "corrupt"},
        DamageCase{"DeflateDataCut", [](std::string& d) { d.resize(d.size() / 2); }, 0, "ends early"},
        DamageCase{"OnlyTheHeader", [](std::string& d) { d.resize(2); }, 0, "ends early"},
        DamageCase{"NoHeader", [](std::string& d) { d.resize(1); }, 0, "ends early"},
        // A complete checksum is checked.
        DamageCase{"WrongChecksum", [](std::string& d) { d.back() = static_cast<char>(d.back() ^ 1); }, 0, "data check"},
        DamageCase{"PresetDictionary", [](std::string& d) { d[0] = 0x78; d[1] = static_cast<char>(0xbb); }, 0,
                   "dictionary"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ExtractStream, ChecksumMissingByOneByteIsNotChecked) {
  // The guides' direct lengths drop the checksum's last byte: what is left of
  // it is not compared.
  std::string data = guidepdf::Deflate(Content(800));
  data.back() = static_cast<char>(data.back() ^ 1);
  Extracted e = Extract(data, 0, static_cast<std::int64_t>(data.size()) - 1);
  EXPECT_TRUE(e.ok) << e.reason;
}

TEST(ExtractStream, RangeBeyondTheFileEndsEarly) {
  const std::string data = guidepdf::Deflate(Content(800));
  EXPECT_FALSE(Extract(data, data.size() + 10, 500).ok);
  // A length larger than what follows: the stream inflates from what is there.
  Extracted e = Extract(data, 0, 1'000'000'000);
  EXPECT_TRUE(e.ok) << e.reason;
  EXPECT_EQ(e.content, Content(800));
}

}  // namespace
}  // namespace ts
