#include "platform/sjis.h"

#include <algorithm>

#include "platform/sjis_codepage.h"

namespace ts::sjis {

std::size_t NextChar(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return i + 2;
  return i + 1;
}

std::size_t FindChar(std::string_view s, char c, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i = NextChar(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

std::size_t FindLastChar(std::string_view s, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i))
    if (s[i] == c) found = i;
  return found;
}

std::size_t Find(std::string_view s, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (std::size_t i = from; i < s.size(); i = NextChar(s, i))
    if (s.compare(i, needle.size(), needle) == 0) return i;
  return std::string_view::npos;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t next = NextChar(a, i);
    if (next - i == 1) {
      if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    } else if (a.compare(i, next - i, b, i, next - i) != 0) {
      return false;
    }
    i = next;
  }
  return true;
}

std::u16string ToUtf16(std::string_view sjis) {
  std::u16string out;
  out.reserve(sjis.size());
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {  // ASCII passes straight through (CP932 0x5C is the backslash)
      out.push_back(b);
      ++i;
      continue;
    }
    const std::size_t len = (IsLeadByte(b) && i + 1 < sjis.size()) ? 2 : 1;
    if (codepage::Decode(sjis.substr(i, len), out)) {
      i += len;
    } else if (len == 2 && static_cast<unsigned char>(sjis[i + 1]) < 0x40) {
      // A lead byte followed by a byte that cannot end a character: only the
      // lead byte is bad, the next byte stands on its own.
      out.push_back(u'\uFFFD');
      i += 1;
    } else {
      out.push_back(u'\uFFFD');
      i += len;
    }
  }
  return out;
}

namespace {

// Typed text for which the best fit has nothing: the full-width "？" that a
// "?" of the guide's texts becomes too. A one-byte "?" cannot be part of a
// Windows file name.
constexpr std::string_view kNoBestFit = "\x81\x48";

std::string FromUtf16With(std::u16string_view text, bool bestFit) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      ++i;
      continue;
    }
    std::size_t units = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      units = 2;
    if (units != 1 || !codepage::Encode(u, out)) {
      if (!bestFit)
        out.push_back('?');  // what the ANSI functions put for a character code page 932 lacks
      else if (const std::string_view fit = units == 1 ? BestFit(u) : std::string_view(); !fit.empty())
        out += fit;
      else
        out += kNoBestFit;
    }
    i += units;
  }
  return out;
}

}  // namespace

std::string FromUtf16(std::u16string_view text) { return FromUtf16With(text, false); }
std::string FromUtf16BestFit(std::u16string_view text) { return FromUtf16With(text, true); }

namespace {

std::string Utf16ToUtf8(std::u16string_view u) {
  std::string out;
  out.reserve(u.size() * 3);
  for (std::size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::string ToUtf8(std::string_view sjis) { return Utf16ToUtf8(ToUtf16(sjis)); }

// A malformed sequence becomes U+FFFD, which code page 932 cannot hold and
// so ends up as '?'.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string u;
  u.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else {
      std::size_t need = 0;
      char32_t min = 0;
      if ((b & 0xE0) == 0xC0) { need = 1; c = b & 0x1F; min = 0x80; }
      else if ((b & 0xF0) == 0xE0) { need = 2; c = b & 0x0F; min = 0x800; }
      else if ((b & 0xF8) == 0xF0) { need = 3; c = b & 0x07; min = 0x10000; }
      // A cut or broken sequence counts as one bad character, the lead byte
      // with the continuation bytes that did follow it.
      std::size_t k = 1;
      while (k <= need && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) {
        c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        ++k;
      }
      len = k;
      if (need == 0 || k != need + 1 || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      u.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      u.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      u.push_back(static_cast<char16_t>(c));
    }
    i += len;
  }
  return u;
}

std::string FromUtf8(std::string_view utf8) { return FromUtf16(Utf8ToUtf16(utf8)); }
std::string FromUtf8BestFit(std::string_view utf8) { return FromUtf16BestFit(Utf8ToUtf16(utf8)); }

std::vector<LostCharacter> CharactersNotHeld(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  std::vector<LostCharacter> lost;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      units = 2;
    const std::u16string_view one = std::u16string_view(text).substr(i, units);
    i += units;
    // Held when it comes back as itself: the converter also writes a few
    // characters as others that code page 932 holds.
    if (ToUtf16(FromUtf16(one)) == one) continue;
    LostCharacter c{Utf16ToUtf8(one), ToUtf8(FromUtf16BestFit(one))};
    const bool seen = std::any_of(lost.begin(), lost.end(), [&c](const LostCharacter& l) { return l.text == c.text; });
    if (!seen) lost.push_back(std::move(c));
  }
  return lost;
}

}  // namespace ts::sjis
