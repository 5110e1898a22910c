// The container scan: which objects have streams and what their /Length and
// /Filter entries say, from files written object by object.
#include <gtest/gtest.h>

#include <optional>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_container.h"

namespace ts {
namespace {

using guidepdf::PdfBuilder;

const std::string kData(120, 'x');  // stream bytes; the scan never looks into them

// Each call gets a token stack of its own, so tokens left waiting by one input cannot show up in
// the next scan.
GuideContainer Scan(std::string_view pdf) {
  TokenStack stack;
  return ScanGuideContainer(pdf, stack);
}

// One stream dictionary and what becomes of it in two steps: the scan keeps /Length and /Filter as
// text, and StreamByteCount later turns the length into a number. A direct 734 gives 733 bytes,
// one less than written, while `12 0 R` gives the full 734 that object 12 holds.
struct DictionaryCase {
  const char* name;
  const char* dictionary;
  const char* length;              // the record's Length
  const char* filter;              // the record's Filter
  std::optional<std::int64_t> n;   // bytes to copy; nullopt: the stream fails
  // Compared only when `n` has a value; in the rows with nullopt the false here is not looked at.
  bool qualifies;
};

// Test names in ctest show the case name, not the bytes of the case.
void PrintTo(const DictionaryCase& c, std::ostream* os) { *os << c.name; }

class StreamDictionaryTest : public ::testing::TestWithParam<std::tuple<DictionaryCase, bool>> {};

TEST_P(StreamDictionaryTest, RecordsLengthAndFilter) {
  const auto& [c, lengthObjectFirst] = GetParam();
  PdfBuilder b;
  // The record keeps the reference as text and it is looked up after the scan, so both places of
  // object 12 must give the same result.
  if (lengthObjectFirst) b.Object(12, "734");
  b.StreamObject(4, c.dictionary, kData);
  if (!lengthObjectFirst) b.Object(12, "734");
  b.EndSection(1);

  GuideContainer container = Scan(b.Bytes());
  ASSERT_FALSE(container.EndReason);
  // Object 12 has no stream and must not be listed.
  ASSERT_EQ(container.StreamList, std::vector<std::int32_t>{4});
  const PdfObjectRecord& record = container.Records.at(4);
  EXPECT_EQ(record.Length, c.length);
  EXPECT_EQ(record.Filter, c.filter);

  std::string reason;
  std::optional<std::int64_t> n = StreamByteCount(container, record, reason);
  EXPECT_EQ(n, c.n);
  if (!c.n) {
    EXPECT_NE(reason.find("not a valid integer value"), std::string::npos) << reason;
  } else {
    EXPECT_EQ(StreamQualifies(*n, record.Filter), c.qualifies);
  }
}

// The declared lengths differ from the 120 bytes of kData, and nothing here compares the two. The
// limit lies at 100 bytes after the direct length has lost one: 101 gives 100 and qualifies, 100
// gives 99 and does not. A length of -5 is a valid integer, so it gives -6 without an error and is
// turned down by StreamQualifies.
const DictionaryCase kDictionaryCases[] = {
    {"DirectLength", "<< /Length 734 /Filter /FlateDecode >>", "734", "/FlateDecode", 733, true},
    {"DirectLengthAfterFilter", "<< /Filter /FlateDecode /Length 734 >>", "734", "/FlateDecode", 733, true},
    {"IndirectLength", "<< /Length 12 0 R /Filter /FlateDecode >>", "12 0 R", "/FlateDecode", 734, true},
    {"IndirectLengthAfterFilter", "<< /Filter /FlateDecode /Length 12 0 R >>", "12 0 R", "/FlateDecode", 734, true},
    // The value of /N still stands on the stack when /Length is met.
    {"EntryBeforeLengthIsGathered", "<< /N 3 /Length 734 /Filter /FlateDecode >>", "3 734", "/FlateDecode",
     std::nullopt, false},
    {"FilterArrayWithSpaces", "<< /Length 734 /Filter [ /FlateDecode ] >>", "734", "[", 733, false},
    {"NoLength", "<< /Filter /FlateDecode >>", "", "/FlateDecode", std::nullopt, false},
    {"Length100IsTooShort", "<< /Length 100 /Filter /FlateDecode >>", "100", "/FlateDecode", 99, false},
    {"Length101IsReadAs100", "<< /Length 101 /Filter /FlateDecode >>", "101", "/FlateDecode", 100, true},
    {"FilterNameIsCaseSensitive", "<< /Length 734 /Filter /flatedecode >>", "734", "/flatedecode", 733, false},
    {"OtherFilter", "<< /Length 734 /Filter /LZWDecode >>", "734", "/LZWDecode", 733, false},
    {"IndirectLengthToMissingObject", "<< /Length 99 0 R /Filter /FlateDecode >>", "99 0 R", "/FlateDecode",
     std::nullopt, false},
    {"NegativeLength", "<< /Length -5 /Filter /FlateDecode >>", "-5", "/FlateDecode", -6, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StreamDictionaryTest,
                         ::testing::Combine(::testing::ValuesIn(kDictionaryCases), ::testing::Bool()),
                         [](const auto& c) {
                           return std::string(std::get<0>(c.param).name) +
                                  (std::get<1>(c.param) ? "_LengthObjectFirst" : "_LengthObjectLast");
                         });

// The offset is counted from the keyword and not searched for: two bytes are passed over, which
// fits CR LF exactly and takes the first data byte along when LF stands alone.
TEST(ContainerScan, StreamDataStartsTwoBytesAfterTheKeyword) {
  PdfBuilder crlf;
  crlf.StreamObject(4, "<< /Length 120 /Filter /FlateDecode >>", kData);
  GuideContainer c = Scan(crlf.Bytes());
  EXPECT_EQ(c.Records.at(4).StreamOffset, crlf.Bytes().find(kData));

  // A `stream` line ended by LF alone: the data is taken one byte late.
  PdfBuilder lf;
  lf.StreamObject(4, "<< /Length 120 /Filter /FlateDecode >>", kData, /*lfOnly=*/true);
  c = Scan(lf.Bytes());
  EXPECT_EQ(c.Records.at(4).StreamOffset, lf.Bytes().find(kData) + 1);
}

TEST(ContainerScan, IccProfileStreamIsNeverRecorded) {
  PdfBuilder b;
  b.StreamObject(4, "<< /Length 120 /Filter /FlateDecode >>", kData);
  // /N and /Alternate are entries of an ICC profile. The filter is the same as that of the
  // neighbouring objects, so the filter alone would not keep this stream out.
  b.StreamObject(5, "<< /N 3 /Alternate /DeviceRGB /Length 120 /Filter /FlateDecode >>", kData);
  b.StreamObject(6, "<< /Length 130 /Filter /FlateDecode >>", kData);
  b.EndSection(1);
  GuideContainer c = Scan(b.Bytes());
  EXPECT_EQ(c.StreamList, (std::vector<std::int32_t>{4, 6}));
  // The object after the profile is scanned as usual.
  EXPECT_EQ(c.Records.at(6).Length, "130");
}

// Value is what a reference in /Length is resolved to, so a lone number has to survive as text. A
// dictionary leaves it empty, and after an array the 42 that follows is kept, not the array's 3.
TEST(ContainerScan, ValueIsTheLastTokenBeforeEndobj) {
  PdfBuilder b;
  b.Object(12, "734");
  b.Object(13, "<< /Type /Catalog >>");
  b.Object(14, "[ 1 2 3 ] 42");
  GuideContainer c = Scan(b.Bytes());
  EXPECT_EQ(c.Records.at(12).Value, "734");
  EXPECT_EQ(c.Records.at(13).Value, "");
  EXPECT_EQ(c.Records.at(14).Value, "42");
  EXPECT_TRUE(c.StreamList.empty());
}

TEST(ContainerScan, CrossReferenceAndTrailerAreSkipped) {
  PdfBuilder b;
  b.StreamObject(4, "<< /Length 120 /Filter /FlateDecode >>", kData);
  // An object 7 with a stream is planted between `xref` and `%%EOF`; it would get a record if the
  // scan read objects there.
  b.Text("xref\r\n0 1\r\n0000000000 65535 f\r\n7 0 obj << /Length 5 >> stream\r\ntrailer\r\n<< /Size 5 >>\r\n%%EOF\r\n");
  GuideContainer c = Scan(b.Bytes());
  EXPECT_EQ(c.StreamList, std::vector<std::int32_t>{4});
  EXPECT_EQ(c.Records.count(7), 0u);
}

TEST(ContainerScan, IncrementalUpdateIsScannedAndRewrittenObjectIsListedOnce) {
  PdfBuilder b;
  b.StreamObject(4, "<< /Length 120 /Filter /FlateDecode >>", kData);
  b.StreamObject(5, "<< /Length 121 /Filter /FlateDecode >>", kData);
  b.EndSection(1);
  // Bytes written so far: an offset of object 4 beyond this mark can only point into the update.
  std::size_t updateStart = b.Bytes().size();
  b.StreamObject(4, "<< /Length 125 /Filter /FlateDecode >>", kData);
  b.StreamObject(9, "<< /Length 126 /Filter /FlateDecode >>", kData);
  b.EndSection(1);

  GuideContainer c = Scan(b.Bytes());
  // Object 4 keeps its first place but reads the update's stream, once.
  EXPECT_EQ(c.StreamList, (std::vector<std::int32_t>{4, 5, 9}));
  EXPECT_EQ(c.Records.at(4).Length, "125");
  EXPECT_GT(c.Records.at(4).StreamOffset, updateStart);
}

TEST(ContainerScan, ObjectNumbersAndStreamCountHaveNoLimit) {
  PdfBuilder b;
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 40; ++i) {
    b.StreamObject(100 + i * 7, "<< /Length 120 /Filter /FlateDecode >>", kData);
    expected.push_back(100 + i * 7);
  }
  // The largest std::int32_t, so the highest object number that can be read; 2147483648 ends the
  // scan, as the TooLarge case below shows.
  b.Object(2147483647, "734");
  b.EndSection(1);
  GuideContainer c = Scan(b.Bytes());
  ASSERT_FALSE(c.EndReason);
  EXPECT_EQ(c.StreamList, expected);
  EXPECT_EQ(c.Records.at(2147483647).Value, "734");
}

TEST(ContainerScan, ManyStackedAndLongTokensAreKept) {
  // 700 tokens before /Length are all gathered; a token of 5000 bytes is kept whole.
  std::string dictionary = "<< /Length";
  for (int i = 0; i < 700; ++i) dictionary += " 1";
  dictionary += " >>";
  std::string longValue(5000, '7');
  PdfBuilder b;
  b.StreamObject(4, dictionary, kData);
  b.Object(5, longValue);
  GuideContainer c = Scan(b.Bytes());
  // The tokens are joined by single spaces: 700 digits and 699 spaces make 1399 characters.
  EXPECT_EQ(c.Records.at(4).Length.size(), 700u * 2 - 1);
  EXPECT_EQ(c.Records.at(5).Value, longValue);
}

struct EndCase {
  const char* name;
  const char* file;
  const char* reason;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ObjectNumberTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ObjectNumberTest, UnreadableObjectNumberEndsTheScan) {
  GuideContainer c = Scan(GetParam().file);
  ASSERT_TRUE(c.EndReason);
  EXPECT_EQ(*c.EndReason, GetParam().reason);
}

// The object number is the second token before `obj`. In `5 obj` the 5 takes the place of the
// generation number, so the object number is empty and the reason quotes ''. AfterGoodObjects
// shows that objects already read do not keep a later bad number from ending the scan.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectNumberTest,
    ::testing::Values(EndCase{"NotANumber", "%PDF-1.3\r\nabc 0 obj\r\n1 endobj\r\n", "'abc' is not a valid integer value"},
                      EndCase{"ObjAtTheStart", "obj 5 endobj\r\n", "'' is not a valid integer value"},
                      EndCase{"OneTokenStacked", "5 obj\r\n", "'' is not a valid integer value"},
                      EndCase{"TooLarge", "2147483648 0 obj\r\n", "'2147483648' is not a valid integer value"},
                      EndCase{"AfterGoodObjects", "4 0 obj 1 endobj 5.5 0 obj 2 endobj\r\n",
                              "'5.5' is not a valid integer value"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ContainerScan, EmptyAndBinaryInputsScanWithoutStreams) {
  EXPECT_TRUE(Scan("").StreamList.empty());
  EXPECT_FALSE(Scan("").EndReason);
  std::string binary;
  // 131 is odd, so `(i * 131 + 7) % 256` runs through all 256 byte values, each 16 times in 4096
  // steps. The value 32, a space, is replaced by 'a'.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) % 256 == ' ' ? 'a' : (i * 131 + 7) % 256);
  GuideContainer c = Scan(binary);
  EXPECT_TRUE(c.StreamList.empty());
}

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

TEST(ParseDecimalInteger, AcceptsOnlyWholeDecimalIntegers) {
  // `-2147483647 - 1` is written so because 2147483648 does not fit an int. The text `3 734` is
  // what the scan gathers when another entry stands before /Length; its refusal is what makes that
  // stream fail.
  const IntegerCase cases[] = {
      {"734", 734},         {"+5", 5},         {"-3", -3},           {"0", 0},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt},
      {"", std::nullopt},   {"-", std::nullopt}, {"3 734", std::nullopt}, {"12R", std::nullopt},
      {"0x10", std::nullopt}, {"1.0", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const IntegerCase& c : cases) EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace ts
