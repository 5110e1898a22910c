#include "shift_jis.h"

#include "code_page.h"

namespace pm::sjis {
namespace {

// Length of the UTF-8 sequence that begins rest; 1 for a byte that cannot
// begin one, so a stray byte is skipped on its own.
std::size_t Utf8SequenceLength(std::string_view rest) {
  const auto b = static_cast<unsigned char>(rest[0]);
  std::size_t n = 1;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  // A sequence cut short counts as one character: its lead byte and the
  // continuation bytes it has.
  std::size_t i = 1;
  while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The code point of the whole UTF-8 sequence of length n at the start of
// rest; -1 when it is not one (cut short, overlong, a surrogate, too large).
long CodePoint(std::string_view rest, std::size_t n) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n != wanted || n < 2 || n > 4 || rest.size() < n) return -1;
  long cp = static_cast<unsigned char>(rest[0]) & kLeadBits[n];
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point of a marked character at the start of rest, or -1.
long MarkedCodePoint(std::string_view rest) {
  if (rest.size() < kOtherCharacterLength || static_cast<unsigned char>(rest[0]) != kOtherCharacterMark) return -1;
  long cp = 0;
  for (std::size_t i = 1; i < kOtherCharacterLength; ++i) {
    const int v = HexValue(rest[i]);
    if (v < 0) return -1;
    cp = cp << 4 | v;
  }
  return (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? -1 : cp;
}

void AppendUtf8(std::string& out, long cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 16);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::string_view rest = utf8.substr(pos);
    if (static_cast<unsigned char>(rest[0]) < 0x80) {  // code page 932 keeps ASCII as it is
      out.push_back(rest[0]);
      ++pos;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(rest);
    pos += n;
    const long cp = CodePoint(rest, n);
    if (cp < 0) {
      out.push_back('?');
    } else if (!codepage::Encode(static_cast<char32_t>(cp), out)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out.push_back(static_cast<char>(kOtherCharacterMark));
      for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[cp >> shift & 0xF]);
    }
  }
  return out;
}

std::string ToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 2 + 16);
  std::size_t pos = 0;
  while (pos < sjis.size()) {
    const std::string_view rest = sjis.substr(pos);
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80) {
      out.push_back(rest[0]);
      ++pos;
      continue;
    }
    if (const long cp = MarkedCodePoint(rest); cp >= 0) {
      AppendUtf8(out, cp);
      pos += kOtherCharacterLength;
      continue;
    }
    const std::size_t n = IsLeadByte(lead) && rest.size() > 1 ? 2 : 1;
    char32_t cp = 0;
    if (!(IsLeadByte(lead) && rest.size() < 2) && codepage::Decode(rest.substr(0, n), cp)) {
      AppendUtf8(out, static_cast<long>(cp));
      pos += n;
      continue;
    }
    out.append("\xEF\xBF\xBD");
    // A lead byte takes its second byte with it only when that byte can
    // trail one, so a line break after a stray lead byte survives.
    const auto trail = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
    const bool pair = IsLeadByte(lead) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    pos += pair ? 2 : 1;
  }
  return out;
}

}  // namespace pm::sjis
