#include "normalize.h"

#include <array>

#include "shift_jis.h"

namespace pm {
namespace {

// Every step works on whole characters: a pattern matches only where a
// character begins, so the second byte of "表" (0x95 0x5C) is never taken for
// a backslash. Each step is one pass over the text; removing, collapsing or
// replacing whole characters never makes a new match out of its neighbours,
// so one pass leaves the text exactly as repeating the step until its pattern
// no longer occurs would.
template <typename OnChar>
std::string EachChar(std::string_view text, OnChar onChar) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t len = sjis::CharLength(text, pos);
    onChar(out, text.substr(pos, len));
    pos += len;
  }
  return out;
}

std::string Remove(std::string_view text, std::string_view ch) {
  return EachChar(text, [ch](std::string& out, std::string_view c) {
    if (c != ch) out.append(c);
  });
}

// A run of two or more of the one-byte character ch becomes one.
std::string Collapse(std::string_view text, char ch) {
  bool previousWasCh = false;
  return EachChar(text, [&](std::string& out, std::string_view c) {
    const bool isCh = c.size() == 1 && c[0] == ch;
    if (!(isCh && previousWasCh)) out.append(c);
    previousWasCh = isCh;
  });
}

std::string Replace(std::string_view text, char ch, std::string_view by) {
  return EachChar(text, [&](std::string& out, std::string_view c) {
    if (c.size() == 1 && c[0] == ch)
      out.append(by);
    else
      out.append(c);
  });
}

struct Replacement {
  char from;
  const char* to;  // a two-byte Shift-JIS character
};

// In this order; no replacement holds a character a later step looks for.
constexpr std::array<Replacement, 10> kFullWidth = {{
    {'\\', "\x81\x8F"},  // ￥
    {'/', "\x81\x5E"},   // ／
    {':', "\x81\x46"},   // ：
    {';', "\x81\x47"},   // ；
    {'*', "\x81\x96"},   // ＊
    {'?', "\x81\x48"},   // ？
    {'"', "\x81\x68"},   // ”
    {'<', "\x81\x83"},   // ＜
    {'>', "\x81\x84"},   // ＞
    {'|', "\x81\x62"},   // ｜
}};

}  // namespace

std::string RemoveSpacesAndLineBreaks(std::string_view text) {
  std::string s = Remove(text, " ");
  s = Remove(s, "\x81\x40");  // 　
  s = Remove(s, "\r");
  return Remove(s, "\n");
}

std::string ConvertForKirivox(std::string_view text) {
  std::string s(text);
  // The double quote collapses before it is replaced, so any run of double
  // quotes ends up as a single "”".
  for (char ch : {'&', '-', '(', '\'', '[', '"'}) s = Collapse(s, ch);
  for (const Replacement& r : kFullWidth) s = Replace(s, r.from, r.to);
  return s;
}

std::string Normalize(std::string_view text, bool removeSpacesAndLineBreaks, bool convertForKirivox) {
  std::string s(text);
  if (removeSpacesAndLineBreaks) s = RemoveSpacesAndLineBreaks(s);
  if (convertForKirivox) s = ConvertForKirivox(s);
  return s;
}

Comparison Compare(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return Comparison::LengthDiffers;
  return first == second ? Comparison::Same : Comparison::ContentDiffers;
}

}  // namespace pm
