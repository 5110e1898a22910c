#include <windows.h>

#include "code_page.h"

namespace pm::codepage {
namespace {

constexpr UINT kCodePage = 932;

// Characters that glibc's CP932 writes as code page 932 bytes but Windows'
// table holds only through its best fit (the JIS forms of the dashes, the
// wave dash, the signs of JIS X 0208): written alike on both systems, so a
// pair of texts compares the same wherever Pastematch runs.
struct OneWay {
  char32_t codePoint;
  const char* bytes;
};
constexpr OneWay kOneWay[] = {
    {U'\u00A2', "\x81\x91"}, {U'\u00A3', "\x81\x92"}, {U'\u00A5', "\x5C"},     {U'\u00AC', "\x81\xCA"},
    {U'\u2014', "\x81\x5C"}, {U'\u2016', "\x81\x61"}, {U'\u203E', "\x7E"},     {U'\u2212', "\x81\x7C"},
    {U'\u301C', "\x81\x60"},
};

}  // namespace

bool Decode(std::string_view bytes, char32_t& codePoint) {
  if (bytes.empty() || bytes.size() > 2) return false;
  // Bytes that code page 932 leaves unassigned but Windows' table still maps
  // to private-use or control characters (0x80, 0xA0, 0xFD-0xFF) are no
  // characters here, as with glibc.
  if (bytes.size() == 1) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b == 0x80 || b == 0xA0 || b >= 0xFD) return false;
  }
  wchar_t units[4];
  const int n = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                      units, 4);
  if (n != 1) return false;
  // A pair the table does not hold may come back as the default character
  // (U+30FB) instead of an error; only 0x81 0x45 is that character.
  if (units[0] == 0x30FB && bytes != std::string_view("\x81\x45", 2)) return false;
  codePoint = units[0];
  return true;
}

bool Encode(char32_t codePoint, std::string& out) {
  if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;  // none in code page 932
  const wchar_t in = static_cast<wchar_t>(codePoint);
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &in, 1, bytes, sizeof bytes, nullptr,
                                      &usedDefault);
  if (n > 0 && !usedDefault) {
    out.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  for (const OneWay& o : kOneWay) {
    if (o.codePoint != codePoint) continue;
    out += o.bytes;
    return true;
  }
  return false;
}

}  // namespace pm::codepage
