// make_guide_seeds GUIDE_DIR CONTENT_DIR: small seed corpora for the fuzzers,
// written with the test guide writer (guides of both layouts and the
// container's variants; the content streams of those guides).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "platform/sjis.h"

namespace g = ts::guidepdf;

// Builds one set of hours, lays it out in each layout and passes every variant to write, which
// puts the PDF in GUIDE_DIR and its pages' content streams in CONTENT_DIR.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_guide_seeds GUIDE_DIR CONTENT_DIR\n";
    return 1;
  }
  const std::filesystem::path guides = argv[1], contents = argv[2];
  std::filesystem::create_directories(guides);
  std::filesystem::create_directories(contents);
  auto s = [](const char* utf8) { return ts::sjis::FromUtf8(utf8); };
  // The texts hold bytes that are awkward inside a PDF string: parentheses, and ソ, which is 83 5C
  // in Shift_JIS, so its second byte is a backslash.
  const std::vector<g::GuideHour> hours = {
      {s("1時 ポップス"), {{s("夏の扉"), s("水野ひかり")}, {"AC/DC (live)", "What?"}}},
      {s("2時 ジャズ"), {{s("枯葉"), s("森下トリオ")}, {s("ソナタ"), "Yoko"}}}};

  int n = 0;
  // n goes up between the two files: the first call writes 0-positional.pdf and 1-positional.txt.
  // It runs on across layouts, so no name repeats.
  auto write = [&](const std::string& name, const std::vector<g::GuidePage>& pages, const g::GuidePdfOptions& o) {
    g::WriteFile(guides / (std::to_string(n++) + "-" + name + ".pdf"), g::WriteGuidePdf(pages, o));
    std::string content;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) content += "\n%%STREAM\n";
      content += g::PageContent(pages[i], o, i == 0);
    }
    g::WriteFile(contents / (std::to_string(n) + "-" + name + ".txt"), content);
  };

  for (g::GuideLayout layout : {g::GuideLayout::Positional, g::GuideLayout::Array}) {
    const std::string l = layout == g::GuideLayout::Array ? "array" : "positional";
    g::GuidePdfOptions o;
    o.layout = layout;
    std::vector<g::GuidePage> pages = g::PagesFromHours(hours, layout, 1, "end");
    write(l, pages, o);
    g::GuidePdfOptions indirect = o;
    indirect.indirectLength = indirect.filterFirst = indirect.iccProfile = true;
    write(l + "-indirect-icc", pages, indirect);
    g::GuidePdfOptions update = o;
    // The last page goes in through the options, so the text file, built from pages alone, holds
    // just the first.
    update.updatePages = {pages.back()};
    write(l + "-update", {pages.front()}, update);
    // Malformed or unusual operators on purpose, such as a hex string with the non-hex digits zz.
    std::vector<g::GuidePage> odd = {
        {{g::ColumnHeader(), g::TwoLineRow("A", "B", "C"), g::SingleStringRow("D", "E"), g::MaintenanceNotice(),
          g::Row("F", "G")}},
        {{g::Row("H", "I"), g::BadMove(), g::Raw("[<41zz>-1<3c>]TJ (x\\(y\\)) Tj /F2 1 Tf")}}};
    write(l + "-odd", odd, o);
  }
  // Written outside write, so it has no number and no content file.
  g::WriteFile(guides / "sample-401.pdf", g::SampleGuide401());
  return 0;
}
