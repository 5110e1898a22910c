/*
 * Turns hour tables or hand-made page items into the bytes of a complete PDF. PagesFromHours
 * groups hours into pages, and WriteGuidePdf numbers the objects and sends each page through
 * PageContent, where one of two layout writers makes the operator text. PageStream then compresses
 * that text and applies the damage a test asks for. PdfBuilder appends the results to a single
 * buffer and notes where each object starts. EndSection must follow the objects it is to list,
 * since it writes its cross-reference table from those notes and then clears them.
 */
#include "guide_pdf_writer.h"

#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/sjis.h"

namespace ts::guidepdf {

namespace {

// The Shift-JIS bytes are written as escapes, so the encoding of the source file has no effect on
// what reaches the PDF.
const std::string kTitleHeader = "\x8a\x79\x8b\xc8\x83\x5e\x83\x43\x83\x67\x83\x8b";  // 楽曲タイトル
const std::string kPerformerHeader = "\x89\x89\x91\x74\x8e\xd2\x96\xbc";             // 演奏者名
const std::string kMaintenance =
    "\x83\x81\x83\x93\x83\x65\x83\x69\x83\x93\x83\x58\x82\xcc\x88\xd7\x8b\x78\x8e\x7e\x92\x76"
    "\x82\xb5\x82\xdc\x82\xb7";  // メンテナンスの為休止致します

std::string Num(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// A literal string when the text reads back unchanged from one (printable
// ASCII, words separated by single spaces, no backslash or angle brackets);
// parentheses are escaped as a PDF writer does. A hexadecimal string otherwise.
std::string PdfString(std::string_view text, bool forceHex) {
  bool literal = !forceHex;
  // One unsuitable byte decides for the whole text. Shift-JIS lead bytes lie above 0x7e, so a
  // title with a single Japanese character is written in hexadecimal throughout. An empty text
  // passes and becomes "()".
  for (std::size_t i = 0; literal && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7e || c == '\\' || c == '<' || c == '>') literal = false;
    // Refuses a space at either end or before another space. The test for the last position has to
    // come before text[i + 1] is read.
    if (c == ' ' && (i == 0 || i + 1 == text.size() || text[i + 1] == ' ')) literal = false;
  }
  if (!literal) return "<" + Hex(text) + ">";
  std::string s = "(";
  for (char c : text) {
    // "(Live)" becomes "\(Live\)" inside the outer parentheses. A backslash in the text cannot be
    // confused with these, because the loop above has already sent such texts to the hexadecimal
    // form.
    if (c == '(' || c == ')') s += '\\';
    s += c;
  }
  return s + ")";
}

// Writes each text as a cell of its own, placed by a TD move. TD operands are relative to the
// start of the current line, so x_ remembers the column of the last cell. The options are held by
// reference and must outlive the writer.
class PositionalWriter {
 public:
  explicit PositionalWriter(const GuidePdfOptions& o) : o_(o) {}

  std::string Write(const GuidePage& page) {
    // Output, column and first-cell flag are all reset here, so a second call does not continue
    // from the page before.
    out_ = "BT\n/F1 10.5 Tf\n0 Tc\n0 Tw\n";
    x_ = 0;
    first_ = true;
    for (const GuideItem& item : page.items) {
      switch (item.kind) {
        case GuideItem::Kind::ColumnHeader:
          Cell(o_.titleX, kTitleHeader, true);
          Cell(o_.performerX, kPerformerHeader, false);
          break;
        case GuideItem::Kind::Heading:
          // The font is switched for the heading alone. Without the switch back to /F1, the rows
          // after it would be set in the heading font too.
          out_ += "/F0 12 Tf\n";
          Cell(o_.titleX, item.text, true, 20);
          out_ += "/F1 10.5 Tf\n";
          break;
        case GuideItem::Kind::Row:
        case GuideItem::Kind::SingleStringRow:
          Cell(o_.titleX, item.text, true);
          Cell(o_.performerX, item.performer, false);
          break;
        case GuideItem::Kind::TwoLineRow:
          Cell(o_.titleX, item.text, true);
          // The second line moves by "0 -12 TD". The performer cell after it has no vertical move,
          // so it stands level with this line and not with the first.
          Cell(o_.titleX, item.secondLine, true, 12);
          Cell(o_.performerX, item.performer, false);
          break;
        case GuideItem::Kind::Note:
          Cell(o_.titleX, item.text, true, 20);
          break;
        case GuideItem::Kind::MaintenanceNotice:
          Cell(o_.titleX, kMaintenance, true);
          break;
        case GuideItem::Kind::BadMove:
          // Written without Cell, so x_ and first_ stay as they were: the next cell's move is
          // worked out as if this one were not there, and a cell still to come as the first keeps
          // its 780.
          out_ += "x1 -14 TD\n";
          break;
        case GuideItem::Kind::Raw:
          out_ += item.text + "\n";
          break;
      }
    }
    out_ += "ET\n";
    return out_;
  }

 private:
  // One cell: a TD move to x (relative, as the guides write them), then Tj.
  void Cell(float x, std::string_view text, bool newLine, float lineHeight = 14) {
    // BT puts the origin at the page corner, so the first move is absolute and the later ones are
    // steps. With the default columns two rows give "40 780 TD", "260 0 TD", "-260 -14 TD", "260 0
    // TD".
    float dy = first_ ? 780 : (newLine ? -lineHeight : 0);
    out_ += Num(x - x_) + " " + Num(dy) + " TD\n" + PdfString(text, o_.hexStrings) + " Tj\n";
    x_ = x;
    first_ = false;
  }

  const GuidePdfOptions& o_;
  std::string out_;
  float x_ = 0;
  bool first_ = true;
};

// Writes rows as TJ arrays or as separate Tj strings, always in hexadecimal. lastCellSet_ records
// that a row of Tj strings has been written since the last heading, array row or new text object.
// Notes, notices, raw text and column headers leave it unchanged.
class ArrayWriter {
 public:
  std::string Write(const GuidePage& page, bool firstPage) {
    out_ = "BT\n/F2 10 Tf\n1 0 0 1 40 780 Tm\n";
    lastCellSet_ = false;
    for (const GuideItem& item : page.items) {
      switch (item.kind) {
        case GuideItem::Kind::ColumnHeader:
          out_ += HeaderArray();
          break;
        case GuideItem::Kind::Heading:
          // Text rendering mode 3 draws nothing, so the heading is in the content but not visible
          // on the page. "0 Tr" must follow, or the rows after it would be invisible as well.
          out_ += "0 -20 Td\n3 Tr\n<" + Hex(item.text) + ">Tj\n0 Tr\n";
          lastCellSet_ = false;
          break;
        case GuideItem::Kind::Row:
          // A negative number in a TJ array moves right by thousandths of the font size: 3000 at
          // size 10 opens a gap of 30 units between title and performer.
          out_ += "0 -14 Td\n[<" + Hex(item.text) + ">-3000<" + Hex(item.performer) + ">]TJ\n";
          lastCellSet_ = false;
          break;
        case GuideItem::Kind::SingleStringRow:
          NewTextObjectIfNeeded(firstPage);
          // The moves of 260 and -260 cancel out, so the next row's "0 -14 Td" starts from the
          // title column again.
          out_ += "0 -14 Td\n<" + Hex(item.text) + ">Tj\n260 0 Td\n<" + Hex(item.performer) +
                  ">Tj\n-260 0 Td\n";
          lastCellSet_ = true;
          break;
        case GuideItem::Kind::TwoLineRow:
          NewTextObjectIfNeeded(firstPage);
          // The moves "260 12" and "-260 -12" cancel out, leaving the line start where T* put it.
          // Change one and the other has to change with it.
          out_ += "0 -14 Td\n<" + Hex(item.text) + ">Tj\nT*\n<" + Hex(item.secondLine) +
                  ">Tj\n260 12 Td\n<" + Hex(item.performer) + ">Tj\n-260 -12 Td\n";
          lastCellSet_ = true;
          break;
        case GuideItem::Kind::Note:
          out_ += "0 -20 Td\n<" + Hex(item.text) + ">Tj\n";
          break;
        case GuideItem::Kind::MaintenanceNotice:
          out_ += "0 -14 Td\n<" + Hex(kMaintenance) + ">Tj\n";
          break;
        case GuideItem::Kind::BadMove:
          break;  // the array layout does not read the moves
        case GuideItem::Kind::Raw:
          out_ += item.text + "\n";
          break;
      }
    }
    out_ += "ET\n";
    return out_;
  }

 private:
  static std::string HeaderArray() {
    return "[<" + Hex(kTitleHeader) + ">-500<" + Hex(kPerformerHeader) + ">]TJ\n";
  }

  // A row of Tj strings after another is ignored by the reader until a new
  // text object begins; on the first page the new object repeats the column
  // header, after which the reader takes rows again.
  void NewTextObjectIfNeeded(bool firstPage) {
    if (!lastCellSet_) return;
    out_ += "ET\nBT\n/F2 10 Tf\n1 0 0 1 40 600 Tm\n";
    if (firstPage) out_ += HeaderArray();
    lastCellSet_ = false;
  }

  std::string out_;
  bool lastCellSet_ = false;
};

// Plain text rather than a real ICC structure, and the same on every run. The numbers at the line
// ends (0, 37, 74, 10 and so on) do not repeat within the 64 lines.
std::string MadeUpProfile() {
  std::string p;
  for (int i = 0; i < 64; ++i) p += "lcms mntrRGB XYZ desc cprt wtpt rXYZ gXYZ bXYZ " + std::to_string(i * 37 % 101) + "\n";
  return p;
}

// The bytes to write and the length to declare, kept apart because a page's lengthDelta can make
// them disagree. The length is signed, as a negative delta may take it below zero.
struct StreamData {
  std::string data;
  long long length;
};

StreamData PageStream(const GuidePage& page, const GuidePdfOptions& o, bool firstPage) {
  // Ready-made content replaces the items altogether and also skips the filling up to
  // minStreamBytes, which happens in PageContent.
  std::string content = page.content.empty() ? PageContent(page, o, firstPage) : page.content;
  std::string data = Deflate(content);
  switch (page.damage) {
    case StreamDamage::None: break;
    // Byte 2 is the first after the two-byte zlib header. Bits 1 and 2 hold the deflate block
    // type, and setting both gives type 3, which the format reserves.
    case StreamDamage::CorruptData: data[2] = static_cast<char>(data[2] | 0x06); break;
    // The 20 bytes take the four-byte checksum and 16 bytes of deflate data. A stream of 24 bytes
    // or fewer keeps only its zlib header.
    case StreamDamage::TruncatedData: data.resize(data.size() > 24 ? data.size() - 20 : 2); break;
    case StreamDamage::WrongChecksum: data.back() = static_cast<char>(data.back() ^ 0xff); break;
  }
  // Padding comes after the damage, which would otherwise hit the zero bytes, and before the
  // length is taken. With 300 compressed bytes, padding 4 and lengthDelta -1, 304 bytes are
  // written and 303 declared.
  data.append(page.padding, '\0');
  return {data, static_cast<long long>(data.size()) + page.lengthDelta};
}

std::string Dictionary(const GuidePage& page, const GuidePdfOptions& o, const std::string& lengthText) {
  std::string d = page.dictionary;
  if (d.empty())
    d = o.filterFirst ? "<< /Filter /FlateDecode /Length {length} >>" : "<< /Length {length} /Filter /FlateDecode >>";
  // Only the first "{length}" is filled in. A dictionary without one is written as it stands,
  // which allows a missing or fixed length entry.
  std::size_t p = d.find("{length}");
  if (p != std::string::npos) d.replace(p, 8, lengthText);
  return d;
}

// Writes the content stream of a page (and its length object) under the
// given object numbers.
void WriteContent(PdfBuilder& b, const GuidePage& page, const GuidePdfOptions& o, bool firstPage,
                  int contentObject, int lengthObject) {
  // The stream is made first because its compressed size is needed for the length text, even when
  // the length object is written ahead of it. lengthObject is used only with indirectLength.
  StreamData s = PageStream(page, o, firstPage);
  std::string lengthText = o.indirectLength ? std::to_string(lengthObject) + " 0 R" : std::to_string(s.length);
  if (o.indirectLength && o.lengthObjectFirst) b.Object(lengthObject, std::to_string(s.length));
  b.StreamObject(contentObject, Dictionary(page, o, lengthText), s.data, o.streamLfOnly);
  if (o.indirectLength && !o.lengthObjectFirst) b.Object(lengthObject, std::to_string(s.length));
}

}  // namespace

GuideItem ColumnHeader() { return {GuideItem::Kind::ColumnHeader, {}, {}, {}}; }
GuideItem Heading(std::string text) { return {GuideItem::Kind::Heading, std::move(text), {}, {}}; }
// The braces follow the field order of GuideItem: kind, text, secondLine, performer. The empty
// third place keeps the performer out of secondLine.
GuideItem Row(std::string title, std::string performer) {
  return {GuideItem::Kind::Row, std::move(title), {}, std::move(performer)};
}
GuideItem SingleStringRow(std::string title, std::string performer) {
  return {GuideItem::Kind::SingleStringRow, std::move(title), {}, std::move(performer)};
}
GuideItem TwoLineRow(std::string title, std::string secondLine, std::string performer) {
  return {GuideItem::Kind::TwoLineRow, std::move(title), std::move(secondLine), std::move(performer)};
}
GuideItem Note(std::string text) { return {GuideItem::Kind::Note, std::move(text), {}, {}}; }
GuideItem MaintenanceNotice() { return {GuideItem::Kind::MaintenanceNotice, {}, {}, {}}; }
GuideItem BadMove() { return {GuideItem::Kind::BadMove, {}, {}, {}}; }
GuideItem Raw(std::string content) { return {GuideItem::Kind::Raw, std::move(content), {}, {}}; }

std::string Deflate(std::string_view data) {
  // compressBound gives the largest size the result can have. compress2 then sets size to the
  // bytes really used, and the string is cut to that. Empty input still yields a zlib header and
  // checksum.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0x8a is negative and would index before the digit
    // table. As unsigned it gives "8a".
    unsigned char c = static_cast<unsigned char>(ch);
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

std::vector<GuidePage> PagesFromHours(const std::vector<GuideHour>& hours, GuideLayout layout,
                                      std::size_t hoursPerPage, const std::string& note) {
  std::vector<GuidePage> pages;
  // Zero would make the remainder below a division by zero, so it counts as one hour per page.
  if (hoursPerPage == 0) hoursPerPage = 1;
  for (std::size_t h = 0; h < hours.size(); ++h) {
    // Three hours at two per page start pages at h = 0 and h = 2, and the last page holds one
    // hour.
    if (h % hoursPerPage == 0) {
      pages.emplace_back();
      if (pages.size() == 1 || layout == GuideLayout::Array) pages.back().items.push_back(ColumnHeader());
    }
    GuidePage& page = pages.back();
    if (!hours[h].heading.empty()) page.items.push_back(Heading(hours[h].heading));
    for (const auto& [title, performer] : hours[h].rows) page.items.push_back(Row(title, performer));
  }
  // Without hours there is still one page with a column header, so pages.back() is valid for the
  // note.
  if (pages.empty()) {
    pages.emplace_back();
    pages.back().items.push_back(ColumnHeader());
  }
  if (!note.empty()) pages.back().items.push_back(Note(note));
  return pages;
}

std::string PageContent(const GuidePage& page, const GuidePdfOptions& options, bool firstPage) {
  std::string text = options.layout == GuideLayout::Positional ? PositionalWriter(options).Write(page)
                                                               : ArrayWriter().Write(page, firstPage);
  // The compressed size counts here, and zero turns the filling off. Damage comes later: at the
  // default of 120, a page cut by TruncatedData still keeps 100 bytes or more.
  if (options.minStreamBytes == 0 || Deflate(text).size() >= options.minStreamBytes) return text;
  // Ruled lines of the table, outside any text object, where neither layout
  // reads anything.
  std::string grid = "q\n0.5 w\n";
  // A fixed seed makes the same lines on every run. The scattered heights matter, since repeated
  // equal lines would compress to almost nothing and the stream would hardly grow.
  unsigned seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The shift drops the low bits, which repeat soonest in such a generator. The remainder gives
    // 0 to 759.99, so y lies between 40 and just under 800, inside the page height of 842.
    float y = 40 + static_cast<float>((seed >> 8) % 76000) / 100;
    grid += "40 " + Num(y) + " m 555 " + Num(y) + " l S\n";
    // Each test compresses everything anew, so it runs only after every fourth line. The loop ends
    // after 2000 lines even if the wanted size has not been reached.
    if (i % 4 == 3 && Deflate(grid + "Q\n" + text).size() >= options.minStreamBytes) break;
  }
  return grid + "Q\n" + text;
}

std::string WriteGuidePdf(const std::vector<GuidePage>& pages, const GuidePdfOptions& o) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Object 1 is the catalog and 2 is kept for the page tree, which can be written only once the
  // page numbers are known. For positional guides without a profile, the fonts take 3 and 4 and
  // the first page is 5.
  int next = 3;
  std::string fonts;
  // The resource names must match those the layout's writer selects with Tf: /F0 and /F1 for
  // positional, /F2 for array.
  if (o.layout == GuideLayout::Positional) {
    b.Object(next, "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /90ms-RKSJ-H >>");
    fonts = "/F0 " + std::to_string(next++) + " 0 R ";
    b.Object(next, "<< /Type /Font /Subtype /Type0 /BaseFont /MS-PGothic /Encoding /90ms-RKSJ-H >>");
    fonts += "/F1 " + std::to_string(next++) + " 0 R";
  } else {
    b.Object(next, "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /90ms-RKSJ-H >>");
    fonts = "/F2 " + std::to_string(next++) + " 0 R";
  }
  std::string colorSpace;
  if (o.iccProfile) {
    int icc = next++;
    std::string data = Deflate(o.iccData.empty() ? MadeUpProfile() : o.iccData);
    b.StreamObject(icc,
                   "<< /N 3 /Alternate /DeviceRGB /Length " + std::to_string(data.size()) +
                       " /Filter /FlateDecode >>",
                   data, o.streamLfOnly);
    colorSpace = " /ColorSpace << /CS0 [ /ICCBased " + std::to_string(icc) + " 0 R ] >>";
  }

  struct PageObjects {
    int page, content, length;
  };
  std::vector<PageObjects> objects;
  auto writePage = [&](const GuidePage& page, bool firstPage) {
    // Page, content and length object have consecutive numbers. With indirect lengths a page at 5
    // has its content at 6 and its length at 7, and the next page is 8. Otherwise the step is two
    // and the length number 0 is not used.
    PageObjects p{next, next + 1, o.indirectLength ? next + 2 : 0};
    next += o.indirectLength ? 3 : 2;
    b.Object(p.page, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 595 842 ] /Resources << /Font << " + fonts +
                         " >>" + colorSpace + " >> /Contents " + std::to_string(p.content) + " 0 R >>");
    WriteContent(b, page, o, firstPage, p.content, p.length);
    objects.push_back(p);
  };
  // Builds the page tree from the pages written so far, so the call in the update lists the old
  // pages along with the new ones.
  auto pagesObject = [&]() {
    std::string kids;
    for (const PageObjects& p : objects) kids += std::to_string(p.page) + " 0 R ";
    return "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(objects.size()) + " >>";
  };

  for (std::size_t i = 0; i < pages.size(); ++i) writePage(pages[i], i == 0);
  b.Object(2, pagesObject());
  b.EndSection(1);

  if (!o.updatePages.empty() || !o.updateReplacements.empty()) {
    for (const auto& [index, page] : o.updateReplacements) {
      // At this point objects holds only the pages of the first section, so an index cannot name
      // one of the updatePages. An index past the end is skipped.
      if (index >= objects.size()) continue;
      // The object numbers are used again, and a reader that follows the newest cross-reference
      // section finds this version first. The old bytes stay in the file.
      WriteContent(b, page, o, index == 0, objects[index].content, objects[index].length);
    }
    for (const GuidePage& page : o.updatePages) writePage(page, false);
    b.Object(2, pagesObject());
    b.EndSection(1);
  }
  return b.Bytes();
}

PdfBuilder::PdfBuilder(std::string_view header) {
  // The comment line holds four bytes above 127, the customary sign to other programs that the
  // file is binary.
  bytes_ = std::string(header) + "\r\n%\xe2\xe3\xcf\xd3\r\n";
}

void PdfBuilder::Object(int number, std::string_view body) {
  // The offset is taken before anything is appended, because a cross-reference entry must point at
  // the object's number.
  offsets_.emplace_back(number, bytes_.size());
  // /Size is one more than the largest object number, which may be INT_MAX.
  if (number >= size_) size_ = std::int64_t{number} + 1;
  bytes_ += std::to_string(number) + " 0 obj\r\n";
  bytes_ += body;
  bytes_ += "\r\nendobj\r\n";
}

// The length entry is the caller's business: nothing here compares the dictionary with data. The
// CR LF before "endstream" is not part of the data. lfOnly also shortens the line end before
// "stream".
void PdfBuilder::StreamObject(int number, std::string_view dictionary, std::string_view data, bool lfOnly) {
  offsets_.emplace_back(number, bytes_.size());
  if (number >= size_) size_ = std::int64_t{number} + 1;
  bytes_ += std::to_string(number) + " 0 obj\r\n";
  bytes_ += dictionary;
  bytes_ += lfOnly ? "\nstream\n" : "\r\nstream\r\n";
  bytes_ += data;
  bytes_ += "\r\nendstream\r\nendobj\r\n";
}

// Text is not listed in the cross-reference table, but it shifts the offsets of the objects added
// after it.
void PdfBuilder::Text(std::string_view text) { bytes_ += text; }

void PdfBuilder::EndSection(int rootObject) {
  std::size_t xref = bytes_.size();
  bytes_ += "xref\r\n";
  // Zero means no section so far, which is unambiguous because the header puts bytes before any
  // table. Only the first table carries entry 0, the head of the free list.
  if (lastXref_ == 0) bytes_ += "0 1\r\n0000000000 65535 f\r\n";
  char line[32];
  // Every object gets a subsection of its own, so numbers may have gaps and come in any order
  // without sorting.
  for (const auto& [number, offset] : offsets_) {
    std::snprintf(line, sizeof line, "%d 1\r\n%010zu 00000 n\r\n", number, offset);
    bytes_ += line;
  }
  // size_ is not reset between sections, since the trailer of an update has to cover the earlier
  // objects too.
  bytes_ += "trailer\r\n<< /Size " + std::to_string(size_) + " /Root " + std::to_string(rootObject) + " 0 R";
  // /Prev links an update to the table before it, through which a reader finds the objects that
  // were not rewritten.
  if (lastXref_ != 0) bytes_ += " /Prev " + std::to_string(lastXref_);
  bytes_ += " >>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
  lastXref_ = xref;
  offsets_.clear();
}

std::string SampleGuide401() {
  auto s = [](std::string_view utf8) { return ts::sjis::FromUtf8(utf8); };
  std::vector<GuideHour> hours = {
      {s("4:00～5:00 ジャパニーズ・ポップス"),
       {{s("夏の扉をあけて"), s("水野ひかり")},
        {s("Sweet Memories"), s("浜田まりえ")},
        {s("星屑のソネット"), s("ソラミミ楽団")},
        {s("AC/DC ブギー"), s("ザ・ロッカーズ")},
        {s("What? 恋のゆくえ"), s("Kaori & The Bells")},
        {s("さよならの向こう側 (Live)"), s("山口ゆうこ")}}},
      {s("5:00～6:00 朝のクラシック"),
       {{s("G線上のアリア"), s("東京室内管弦楽団")},
        {s("月の光"), s("高橋みどり（ピアノ）")},
        {s("四季より「春」"), s("仙台フィルハーモニー")},
        {s("白鳥の湖 第2幕"), s("大阪交響楽団")},
        {s("トロイメライ"), s("佐藤 潤（チェロ）")}}},
      {s("6:00～7:00 ジャズ・スタンダード"),
       {{s("Take Five"), s("青山カルテット")},
        {s("枯葉"), s("森下トリオ")},
        {s("Misty"), s("Yoko Hayashi")},
        {s("A列車で行こう"), s("ビッグバンド東京")},
        {s("My Favorite Things"), s("三浦 玲 Quintet")},
        {s("いつか王子様が"), s("北村ゆかり")},
        {s("朝日のようにさわやかに"), s("The Blue Notes")}}},
  };
  GuidePdfOptions o;
  o.layout = GuideLayout::Positional;
  o.iccProfile = true;
  // Two hours per page put the third hour and the note on a second page. Fonts take objects 3 and
  // 4, the profile 5, and the pages 6 and 8, each followed by its content.
  return WriteGuidePdf(PagesFromHours(hours, o.layout, 2, s("※番組内容は予告なく変更になる場合があります")), o);
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode matters: a line-end translation would change the byte count and shift the offsets
  // in the cross-reference table. An existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace ts::guidepdf
