#pragma once
// What the tests of titlesmith-cli's commands start from: a temporary folder
// holding a guide of two hours of three tracks each (401.pdf; 1時: 夜空/歌手A,
// 海へ/歌手B, 風/歌手C; 2時: 朝/歌手D, 昼/歌手E, 夕/歌手F; the footer closes
// the last row) and a folder for the recordings, 録音. Removed after each
// test. Header only; the tests link GoogleTest themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "platform/sjis.h"
#include "test_files.h"

namespace ts::test {

// A Shift-JIS text from UTF-8 source text.
inline std::string S(const char* utf8) { return sjis::FromUtf8(utf8); }

class CliGuideFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace pdf = guidepdf;
    rec_ = dir_ / "録音";
    std::filesystem::create_directories(rec_);
    guide_ = dir_ / "401.pdf";
    const std::vector<pdf::GuideHour> hours = {
        {S("1時"), {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}}},
        {S("2時"), {{S("朝"), S("歌手D")}, {S("昼"), S("歌手E")}, {S("夕"), S("歌手F")}}},
    };
    ASSERT_TRUE(pdf::WriteFile(
        guide_, pdf::WriteGuidePdf(pdf::PagesFromHours(hours, pdf::GuideLayout::Positional, 1, S("以上")))));
  }
  // A file in the recordings' folder, as its path text.
  std::string Rec(const std::string& name) const { return (rec_ / name).string(); }
  // The names in the recordings' folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(rec_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempFolder folder_{"titlesmith-cli-"};
  std::filesystem::path dir_ = folder_.path;
  std::filesystem::path rec_, guide_;
};

}  // namespace ts::test
