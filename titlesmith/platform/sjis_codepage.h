#pragma once
// Code page 932 one character at a time: the system-bound half of sjis.h
// (iconv on POSIX, MultiByteToWideChar and WideCharToMultiByte on Windows).
// sjis.cpp walks the texts and decides what a character without a match
// becomes. Both halves are safe to call from any thread.
#include <string>
#include <string_view>

namespace ts::sjis::codepage {

// Appends the UTF-16 form of bytes, one character of code page 932 (one or
// two bytes), to out; false, with out unchanged, when the bytes are no
// character of it.
bool Decode(std::string_view bytes, std::u16string& out);

// Appends the code page 932 bytes of unit (not a surrogate) to out; false,
// with out unchanged, when the code page has no such character (no best fit
// here: sjis.cpp applies its own).
bool Encode(char16_t unit, std::string& out);

}  // namespace ts::sjis::codepage
