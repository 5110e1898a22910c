#pragma once
// Writes programme guide PDFs of both page layouts, byte for byte in the token
// shape Titlesmith's reader expects: tokens separated by spaces and CR LF,
// `stream` lines ended by CR LF, Flate content streams compressed with zlib.
// Texts are Shift-JIS byte strings (ts::sjis::FromUtf8 makes them).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ts::guidepdf {

enum class GuideLayout { Positional, Array };

// One line of a page.
struct GuideItem {
  enum class Kind {
    ColumnHeader,       // "楽曲タイトル" / "演奏者名"
    Heading,            // an hour heading (positional: font /F0; array: between Tr)
    Row,                // title and performer (array: one TJ array)
    SingleStringRow,    // array: title and performer as two Tj strings
    TwoLineRow,         // title on two lines, then the performer
                        // (array: Tj T* Tj Tj; positional: two strings at the title position)
    Note,               // a text in the title column, such as a footer
    MaintenanceNotice,  // "メンテナンスの為休止致します"
    BadMove,            // positional: a TD whose operand is not a number
    Raw,                // text copied into the content as it stands (one line)
  } kind;
  std::string text;        // title, heading, note or raw content
  std::string secondLine;  // TwoLineRow: the title's second part
  std::string performer;
};

GuideItem ColumnHeader();
GuideItem Heading(std::string text);
GuideItem Row(std::string title, std::string performer);
GuideItem SingleStringRow(std::string title, std::string performer);
GuideItem TwoLineRow(std::string title, std::string secondLine, std::string performer);
GuideItem Note(std::string text);
GuideItem MaintenanceNotice();
GuideItem BadMove();
GuideItem Raw(std::string content);

// How a page's content stream is stored.
enum class StreamDamage {
  None,
  CorruptData,    // the first deflate block has an invalid block type
  TruncatedData,  // the last 20 bytes of the compressed data are left out (the length says so)
  WrongChecksum,  // the Adler-32 checksum's last byte is wrong
};

// One page: one content stream.
struct GuidePage {
  std::vector<GuideItem> items;
  StreamDamage damage = StreamDamage::None;
  // The stream dictionary instead of the usual one; "{length}" stands for the
  // length entry's value ("734" or "12 0 R"), e.g. "<< /N 3 /Length {length} /Filter /FlateDecode >>".
  std::string dictionary{};
  int lengthDelta = 0;      // added to the length written (the data stays as it is)
  std::size_t padding = 0;  // bytes written after the compressed data (counted by the length)
  std::string content{};    // when not empty: this content instead of the one the items make
};

struct GuidePdfOptions {
  GuideLayout layout = GuideLayout::Positional;
  bool indirectLength = false;     // /Length N 0 R with a length object
  bool lengthObjectFirst = false;  // the length object is written before its stream
  bool filterFirst = false;        // << /Filter /FlateDecode /Length n >>
  bool iccProfile = false;         // an ICC colour profile stream (/Alternate) before the pages
  std::string iccData;             // its data before compression (a made-up profile when empty)
  bool streamLfOnly = false;       // `stream` lines ended by LF alone
  bool hexStrings = false;         // positional: every text as a hexadecimal string
  // The table's ruled lines are drawn before the text until the compressed
  // content has at least this many bytes: the reader passes over streams
  // shorter than 100 bytes, and real guide pages are never that short.
  std::size_t minStreamBytes = 120;
  float titleX = 40;               // positional column positions
  float performerX = 300;
  // Written after the first "%%EOF" as an incremental update: new pages, and
  // new versions of existing pages' content streams (same object number).
  std::vector<GuidePage> updatePages;
  std::vector<std::pair<std::size_t, GuidePage>> updateReplacements;
};

// The hour tables of a guide, to make pages from.
struct GuideHour {
  std::string heading;
  std::vector<std::pair<std::string, std::string>> rows;  // title, performer
};

// Pages of `hoursPerPage` hours each. The column header stands on the first
// page (positional guides have it once; array guides on every page). `note`,
// when not empty, ends the last page in the title column, as the service's
// footers do.
std::vector<GuidePage> PagesFromHours(const std::vector<GuideHour>& hours, GuideLayout layout,
                                      std::size_t hoursPerPage, const std::string& note = {});

// The content stream text of one page. firstPage: the array layout repeats
// the column header when a new text object starts on it.
std::string PageContent(const GuidePage& page, const GuidePdfOptions& options, bool firstPage);

// The whole guide PDF.
std::string WriteGuidePdf(const std::vector<GuidePage>& pages, const GuidePdfOptions& options = {});

// Lower-level pieces for tests of the container rules.
std::string Deflate(std::string_view data);  // zlib format, checksum included
std::string Hex(std::string_view bytes);     // lowercase pairs, as the guides write them

// Builds a PDF object by object: "N 0 obj" CR LF body CR LF "endobj" CR LF.
class PdfBuilder {
 public:
  explicit PdfBuilder(std::string_view header = "%PDF-1.3");
  void Object(int number, std::string_view body);
  // A stream object: dictionary, "stream" CR LF (or LF), data, CR LF "endstream".
  void StreamObject(int number, std::string_view dictionary, std::string_view data, bool lfOnly = false);
  void Text(std::string_view text);  // anything, as it stands
  // Cross-reference table, trailer and "%%EOF" for the objects written since
  // the last section.
  void EndSection(int rootObject);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<std::pair<int, std::size_t>> offsets_;  // objects of the current section
  std::size_t lastXref_ = 0;
  std::int64_t size_ = 1;  // the trailer's /Size
};

// The sample guide of channel 401 that `make run` puts beside the program:
// three hours of Japanese tracks in the positional layout.
std::string SampleGuide401();

bool WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ts::guidepdf
