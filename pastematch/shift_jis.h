#pragma once
// Pastematch keeps its texts as Shift-JIS (code page 932) bytes, as the
// clipboard of the platform it was made for hands them over: lengths count
// bytes, and a one-byte pattern only matches where a character begins.
#include <cstddef>
#include <string>
#include <string_view>

namespace pm::sjis {

// A byte from 0x81 to 0x9F or from 0xE0 to 0xFC begins a two-byte character.
constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Byte length of the character that begins at pos (1 or 2). A lead byte at
// the very end of the text has no second byte and counts as one byte.
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// The mark that begins a character code page 932 cannot hold: a byte no
// Shift-JIS text uses, followed by the character's code point as six
// upper-case hexadecimal digits. All seven bytes are one-byte characters
// that no normalisation step looks for, so such a character goes through
// the steps untouched and is compared as itself.
inline constexpr unsigned char kOtherCharacterMark = 0xFD;
inline constexpr std::size_t kOtherCharacterLength = 7;

// UTF-8 to code page 932. A character that code page 932 cannot hold (é, an
// emoji) is kept as itself, in the mark's form; bytes that are not UTF-8
// become "?". Throws std::runtime_error only when the system has no CP932
// converter at all.
std::string FromUtf8(std::string_view utf8);

// Code page 932 (with marked characters) to UTF-8. Bytes that are not valid
// Shift-JIS become U+FFFD.
std::string ToUtf8(std::string_view sjis);

}  // namespace pm::sjis
