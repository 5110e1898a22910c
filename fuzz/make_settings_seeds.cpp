// make_settings_seeds DIR: the seed corpus of settings_fuzzer: settings files
// holding every key of the program, in CR LF and LF, with and without a
// UTF-8 byte order mark, with quoted values, values at and past the longest
// value read (also with a two-byte character across that edge), repeated
// sections and keys, names in other case and with spaces around them,
// comments and lines that are no key, numbers of every shape, Shift-JIS
// names and values. The fuzzer writes the key its input's first byte picks:
// the file of every key is written once for each key, led by a line whose
// one byte picks it.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "settings_keys.h"

using namespace std::string_literals;

namespace {

using ts::fuzz::kSettingsKeyCount;
using ts::fuzz::kSettingsKeys;

std::string Sjis(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

// A value of the kind the program keeps under the key.
std::string ValueFor(std::string_view key) {
  if (key == "Top") return "107";
  if (key == "Left") return "192";
  if (key == "Width") return "545";
  if (key == "Height") return "431";
  if (key == "PdfPath") return Sjis("/home/user/番組表/401.pdf");
  if (key == "DefExt") return ".wav";
  if (key == "Separator") return "-";
  if (key == "Frequency") return "44100";
  if (key == "AvgBytesPerSec") return "16000";
  if (key == "PastNum") return "2";
  if (key.starts_with("PastDate")) return "2026/12/0" + std::to_string(key.size() % 10);
  if (key.ends_with("Base")) return "https://example.jp/guide/%Y%m%d/";
  if (key == "PdfName") return "%d.pdf";
  if (key == "PastPath") return Sjis("/home/user/過去の番組表");
  return "1";
}

// Every key with its value, section by section in the order of the list
// (a section that comes back opens again: a repeated section).
std::string AllKeys(const std::string& eol) {
  std::string text;
  std::string_view section;
  for (const auto& k : kSettingsKeys) {
    if (k.section != section) {
      section = k.section;
      text += "[" + std::string(section) + "]" + eol;
    }
    text += std::string(k.key) + "=" + ValueFor(k.key) + eol;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_settings_seeds DIR\n";
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  int n = 0;
  bool ok = true;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream out(dir / (std::to_string(n++) + "-" + name + ".ini"), std::ios::binary | std::ios::trunc);
    out << text;
    ok = static_cast<bool>(out) && ok;
  };
  const std::string crlf = "\r\n";
  const std::string all = AllKeys(crlf);

  // Every key, led by a line whose byte picks each key in turn for the write.
  for (std::size_t i = 0; i < kSettingsKeyCount; ++i) {
    const std::size_t base = 0x40;  // '@', 'A' ...: the first printable bytes that pick every key
    const char picker = static_cast<char>(base + (i + kSettingsKeyCount - base % kSettingsKeyCount) % kSettingsKeyCount);
    write("all-keys-write-" + std::string(kSettingsKeys[i].key), std::string(1, picker) + crlf + all);
  }
  write("all-keys-crlf", all);
  write("all-keys-lf", AllKeys("\n"));
  write("all-keys-bom", "\xEF\xBB\xBF" + all);
  write("bom-lf-one-key", "\xEF\xBB\xBF[Settings]\nSeparator=_\n");
  write("bom-only", "\xEF\xBB\xBF");
  write("empty", "");

  // Quotes: a matching pair is removed once; the rest stays.
  write("quotes",
        "[Settings]\r\nSeparator=\"-\"\r\nDefExt='.wav'\r\nPdfPath=\"/tmp/a b/401.pdf'\r\nnoSpace=\"\"\r\n"
        "AutoExt=''\r\nOrder=\"\"1\"\"\r\nSort=\"\r\nAutoDetect=' 1 '\r\n[PdfSettings]\r\nPdfName=\"a\"b\"\r\n"
        "NowBase= \"https://example.jp/\" \r\n");

  // Values at the longest value read (2047 bytes), past it, and with a
  // two-byte character across the edge.
  const std::string two = Sjis("表");  // its second byte is a backslash
  write("long-2047", "[Settings]\r\nPdfPath=" + std::string(2047, 'a') + crlf + "Separator=-\r\n");
  write("long-2048", "[Settings]\r\nPdfPath=" + std::string(2048, 'b') + crlf + "Separator=-\r\n");
  write("long-sjis-across-edge", "[Settings]\r\nSeparator=" + std::string(2046, 'c') + two + two + crlf +
                                     "[PdfSettings]\r\nPastPath=" + std::string(5000, 'd') + crlf);
  std::string manyTwo;
  for (int i = 0; i < 1100; ++i) manyTwo += two;
  write("long-sjis", "[PdfSettings]\r\nPdfName=" + manyTwo + crlf + "PastNum=1\r\n");
  write("long-line-no-equals", "[Settings]\r\n" + std::string(4000, 'k') + crlf + "Separator=+\r\n");

  // Repeated sections and keys: the first section of a name and the first
  // of two keys are read.
  write("duplicate-sections",
        "[Settings]\r\nSeparator=1\r\n[EncodeSettings]\r\nCodec=1\r\n[Settings]\r\nSeparator=2\r\nDefExt=.mp3\r\n"
        "[SETTINGS]\r\nSeparator=3\r\n[EncodeSettings]\r\nCodec=2\r\nResample=0\r\n");
  write("duplicate-keys", "[Settings]\r\nSeparator=1\r\nseparator=2\r\nSEPARATOR=3\r\n[PdfSettings]\r\n"
                          "PastNum=1\r\nPastNum=2\r\nPastDate1=a\r\nPastDate1=b\r\n");
  write("empty-sections", "[Settings]\r\n[Settings]\r\n[]\r\n[ProgramOption]\r\n\r\n[PdfSeetings]\r\n");

  // Case, spaces and tabs around names and values; comments and lines that
  // are no key.
  write("case-and-spaces", "[ settings ]\r\n  separator =  x  \r\n\tDEFEXT\t=\t.WAV\t\r\n[programoption]\r\n"
                           "TOP= 10\r\n left =20 \r\n[ProgramOption ]\r\nWidth=30\r\n");
  write("comments-and-junk", ";[Settings]\r\n; Separator=no\r\n[Settings]\r\n;Separator=comment\r\n"
                             "  ; DefExt=.no\r\nno equals here\r\n=value without key\r\nSeparator=yes\r\n"
                             "[unclosed\r\nDefExt=.x\r\n[Settings] trailing\r\nOrder=1\r\n");
  write("cr-only-and-nul", "[Settings]\rSeparator=a\r\rDefExt=.w\0v\r\n[EncodeSettings]\r\nCodec=1\0"s);
  write("no-final-eol", "[Settings]\r\nSeparator=-");
  write("key-before-section", "Separator=outside\r\n[Settings]\r\nSeparator=inside\r\n");

  // Numbers of every shape.
  write("numbers", "[ProgramOption]\r\nTop=-5\r\nLeft=0x10\r\nWidth=2147483648\r\nHeight=12abc\r\n"
                   "[EncodeSettings]\r\nFrequency= 48000 \r\nAvgBytesPerSec=0X7fffffff\r\nResample=-0\r\n"
                   "Codec=+1\r\nDelWav=99999999999999999999\r\n[PdfSettings]\r\nPastNum=1000\r\nPastDate1000=x\r\n"
                   "[Settings]\r\nOrder=0x\r\nSort=-\r\n");

  // Shift-JIS names and values (second bytes that are '[', ']', '=' or '\').
  write("sjis", "[Settings]\r\nSeparator=" + Sjis("＿") + crlf + "PdfPath=" + Sjis("ソ表能") + crlf + "[" +
                    Sjis("設定") + "]\r\n" + Sjis("区切り") + "=" + Sjis("ー") + crlf + "[PdfSettings]\r\nPdfName=" +
                    Sjis("番組表［週］.pdf") + crlf + "PastBase=" + std::string("\x81\x5B\x81\x5D\x81\x81") + crlf);

  if (!ok) {
    std::cerr << "make_settings_seeds: cannot write into " << dir << "\n";
    return 1;
  }
  return 0;
}
