#pragma once
// Code page 932 one character at a time: the half of the Shift-JIS helpers
// that depends on the system (glibc's iconv on Linux, MultiByteToWideChar and
// WideCharToMultiByte on Windows). shift_jis.cpp walks the texts and decides
// what a character without a match becomes.
#include <string>
#include <string_view>

namespace pm::codepage {

// The code point of bytes, one character of code page 932 (one or two
// bytes); false when the bytes are no character of it. Throws
// std::runtime_error only when the system has no CP932 converter at all.
bool Decode(std::string_view bytes, char32_t& codePoint);

// Appends the code page 932 bytes of codePoint (not a surrogate) to out;
// false, with out unchanged, when the code page has no such character.
bool Encode(char32_t codePoint, std::string& out);

}  // namespace pm::codepage
