#pragma once
// Shift-JIS (code page 932) text as the guides, the settings file and the
// RIFF INFO tags carry it. The core keeps texts as these byte strings; the
// conversions below are used only at the edges (display, file names,
// clipboard).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ts::sjis {

// A byte 0x81-0x9F or 0xE0-0xFC begins a two-byte character and takes the
// next byte with it; every other byte is a one-byte character.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Index of the character after the one starting at i. A lead byte at the very
// end takes nothing with it (the walk never runs past the text).
std::size_t NextChar(std::string_view s, std::size_t i);

// Index of the first one-byte character c at or after from, looking only at
// character boundaries (the 0x5C second byte of 表 is not a backslash);
// npos when there is none. from must be a character boundary.
std::size_t FindChar(std::string_view s, char c, std::size_t from = 0);

// Index of the last one-byte character c at a character boundary, or npos.
std::size_t FindLastChar(std::string_view s, char c);

// Index of the first occurrence of needle starting at a character boundary,
// or npos.
std::size_t Find(std::string_view s, std::string_view needle, std::size_t from = 0);

// An ASCII capital as its small letter; every other byte as it is.
constexpr char FoldAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two texts are equal with one-byte letters compared without regard
// to case; the second byte of a two-byte character is compared as it is
// (the 'A' that ends some kanji is not the letter).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Conversions. They never fail: bytes that are not valid CP932 become U+FFFD,
// characters CP932 cannot hold become '?'.
std::u16string ToUtf16(std::string_view sjis);
std::string ToUtf8(std::string_view sjis);
std::string FromUtf16(std::u16string_view text);
std::string FromUtf8(std::string_view utf8);

// Text the user typed (the edit dialog, the separator and extension fields,
// titles and performers given to the command line): a character code page
// 932 cannot hold is written by Windows' best fit when it has one (é as e,
// « as ≪, ゔ as ヴ), else as the full-width "？" (a one-byte '?' cannot be
// part of a Windows file name).
// Everything code page 932 holds converts as above.
std::string FromUtf16BestFit(std::u16string_view text);
std::string FromUtf8BestFit(std::string_view utf8);

// Windows' best-fit bytes for a character code page 932 cannot hold; empty
// when it has none.
std::string_view BestFit(char32_t c);

// A character of a typed text that code page 932 does not hold as it is:
// the character and what the best fit writes for it ("é" and "e", "🎵" and
// "？"), both UTF-8.
struct LostCharacter {
  std::string text;
  std::string writtenAs;
  bool operator==(const LostCharacter&) const = default;
};
// Each such character of utf8 once, in the order they first appear.
std::vector<LostCharacter> CharactersNotHeld(std::string_view utf8);

// UTF-8 as UTF-16, for text that goes on whole (the ID3v2 tags); a malformed
// sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace ts::sjis
