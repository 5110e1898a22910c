#include "guide_reader/page_text.h"

#include <string.h>

#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>

namespace ts {

namespace {

bool Contains(std::string_view token, std::string_view part) {
  return token.find(part) != std::string_view::npos;
}

// Which of the two-byte operator names the array rules look for occur in a
// token, found in one walk over it.
struct OperatorNames {
  bool TJ = false, Tj = false, Tr = false, TStar = false;
};

OperatorNames FindOperatorNames(std::string_view t) {
  OperatorNames found;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != 'T') continue;
    switch (t[i + 1]) {
      case 'J': found.TJ = true; break;
      case 'j': found.Tj = true; break;
      case 'r': found.Tr = true; break;
      case '*': found.TStar = true; break;
      default: break;
    }
  }
  return found;
}

constexpr std::array<signed char, 256> MakeHexTable() {
  std::array<signed char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = -1;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    table['a' + i] = static_cast<signed char>(10 + i);
    table['A' + i] = static_cast<signed char>(10 + i);
  }
  return table;
}

constexpr std::array<signed char, 256> kHexValue = MakeHexTable();

int HexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

// The part of `text` from its first "<" to the first ">" after it, both
// included; to the end when no ">" follows; empty when there is no "<".
std::string_view AngleBracketPart(std::string_view text, std::size_t* open = nullptr,
                                  std::size_t* close = nullptr) {
  std::size_t a = text.find('<');
  if (open) *open = a;
  if (close) *close = std::string_view::npos;
  if (a == std::string_view::npos) return {};
  std::size_t b = text.find('>', a + 1);
  if (close) *close = b;
  return text.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a + 1);
}

void CutAtZeroByte(std::string& text) {
  std::size_t z = text.find('\0');
  if (z != std::string::npos) text.resize(z);
}

std::string Decoded(std::string_view part) {
  std::string s(part);
  DecodeHexText(s);
  return s;
}

// "\(" and "\)" of a literal string become the full-width "（" and "）";
// every other backslash sequence stays as it is.
void AppendWithFullWidthParentheses(std::string& out, std::string_view e) {
  std::size_t from = 0;
  for (;;) {
    std::size_t b = e.find('\\', from);
    if (b == std::string_view::npos || b + 1 >= e.size()) break;
    if (e[b + 1] == '(' || e[b + 1] == ')') {
      out.append(e, from, b - from);
      out += '\x81';
      out += e[b + 1] == '(' ? '\x69' : '\x6A';
      from = b + 2;
    } else {
      out.append(e, from, b + 1 - from);
      from = b + 1;
    }
  }
  out.append(e, from, std::string_view::npos);
}

enum class PassEnd { EndOfStream, SwitchToArray, Failed };

class PositionalPass {
 public:
  PositionalPass(PageTextState& state, TokenStack& stack, PageTextListener& listener)
      : state_(state), stack_(stack), listener_(listener) {}

  PassEnd Run(std::string_view content, std::string& failure) {
    std::string lineText;
    stack_.Clear();
    bool inText = false;
    TokenCutter cutter(content);
    std::string_view t;
    while (cutter.Next(t)) {
      if (!inText) {
        if (t == "BT") {
          inText = true;
          stack_.Clear();
          state_.ColumnX = 0;
        }
        continue;
      }
      if (t == "TD" || t == "T*") {
        float move = 0;
        if (t == "TD") {
          stack_.Pop();  // the vertical move
          std::string_view operand = stack_.Pop();
          if (!ParseFloatOperand(operand, move)) {
            failure = "TD operand '" + std::string(operand.substr(0, 60)) + "' is not a number";
            return PassEnd::Failed;
          }
        }
        state_.ColumnX += move;
        lineText.clear();
      } else if (t == "Tj") {
        std::size_t appendedFrom = lineText.size();
        AppendStringOperand(lineText);
        if (!listener_.TextRun(lineText, appendedFrom, state_.ColumnX)) return PassEnd::EndOfStream;
      } else if (t == "Tf") {
        stack_.Pop();  // the size
        std::string_view name = stack_.Pop();
        if (name != "/F1" && name != "/F0") return PassEnd::SwitchToArray;
        listener_.FontChange(name);
      } else if (t == "Tc" || t == "Tw") {
        stack_.Pop();
      } else if (t == "ET") {
        inText = false;
      } else {
        // Operands, and operators the reader does not know (Td, Tm, TL, Tr,
        // graphics); the stack is emptied at the next BT.
        if (!stack_.Push(t)) {
          failure = stack_.FullReason();
          return PassEnd::Failed;
        }
      }
    }
    return PassEnd::EndOfStream;
  }

 private:
  // The string operand of a `Tj`. The page writes a literal string with
  // spaces inside as several tokens, "(Sweet" "Memories)": the entries are
  // popped down to the one that opens the string and joined with single
  // spaces.
  void AppendStringOperand(std::string& lineText) {
    std::size_t size = stack_.Size();
    std::size_t first = 0;  // the whole stack when no entry opens a string
    for (std::size_t i = size; i > 0; --i) {
      std::string_view e = stack_.At(i - 1);
      if (!e.empty() && (e[0] == '(' || e[0] == '<')) {
        first = i - 1;
        break;
      }
    }
    std::string& s = assembled_;
    s.clear();
    for (std::size_t i = first; i < size; ++i) {
      if (i > first) s += ' ';
      AppendWithFullWidthParentheses(s, stack_.At(i));
    }
    stack_.Truncate(first);

    if (s.find('<') == std::string::npos) {
      std::size_t open = s.find('(');
      if (open == std::string::npos) return;
      std::size_t close = s.find(')', open + 1);
      if (close == std::string::npos) return;
      std::string text = s.substr(open + 1, close - open - 1);
      CutAtZeroByte(text);
      lineText += text;
    } else {
      lineText += Decoded(AngleBracketPart(s));
    }
  }

  PageTextState& state_;
  TokenStack& stack_;
  PageTextListener& listener_;
  std::string assembled_;
};

void RunArrayPass(std::string_view content, int decodedStreams, PageTextState& state,
                  TokenStack& stack, PageTextListener& listener) {
  bool inText = false;
  bool continuesTitle = false;
  listener.StartArrayStream();
  TokenCutter cutter(content);
  std::string_view t;
  while (cutter.Next(t)) {
    if (!inText) {
      if (t == "BT") {
        listener.ClearLastCell();
        continuesTitle = false;
        inText = true;
        // Rows are read at once on every stream after the first one taken
        // up; on the first, only after its column header.
        state.PageActive = static_cast<float>(decodedStreams);
        stack.Clear();
      }
      continue;
    }
    if (Contains(t, kTitleHeaderHex)) {
      // The column header row never becomes a row.
      state.PageActive = 1;
      continue;
    }
    if (state.PageActive <= 0) continue;
    const OperatorNames names = FindOperatorNames(t);
    if (names.TJ) {
      std::size_t open, close;
      std::string title = Decoded(AngleBracketPart(t, &open, &close));
      std::string rest(t);
      if (open != std::string::npos) rest[open] = ' ';
      if (close != std::string::npos) rest[close] = ' ';
      std::string performer = Decoded(AngleBracketPart(rest));
      listener.RowPair(title, performer);
    } else if (names.Tj) {
      if (Contains(t, kMaintenanceHex)) return;
      listener.SingleString(Decoded(AngleBracketPart(t)), continuesTitle);
    } else if (names.Tr) {
      listener.HeadingToggle();
    } else if (t == "ET") {
      inText = false;
    }
    if (listener.Stopped()) return;
    continuesTitle = names.TStar;
  }
}

}  // namespace

bool ParseFloatOperand(std::string_view text, float& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;

  std::string_view number = text[0] == '+' ? text.substr(1) : text;
  double d = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
  if (ec != std::errc() || end != number.data() + number.size()) return false;
  if (std::fabs(d) > FLT_MAX) return false;
  value = static_cast<float>(d);
  return true;
}

void DecodeHexText(std::string& text) {
  std::size_t open = text.find('<');
  if (open != std::string::npos) {
    std::size_t close = text.find('>', open + 1);
    std::size_t end = close == std::string::npos ? text.size() : close;
    // Decoded in place: every pair of digits gives at most two bytes, written
    // from where the "<" stood.
    std::size_t w = open;
    for (std::size_t i = open + 1; i < end; i += 2) {
      if (i + 1 >= end) {
        text[w++] = text[i];  // an odd digit at the end is kept as it stands
        break;
      }
      int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
      if (hi >= 0 && lo >= 0) {
        text[w++] = static_cast<char>(hi * 16 + lo);
      } else {
        text[w++] = text[i];
        text[w++] = text[i + 1];
      }
    }
    text.resize(w);
  }
  CutAtZeroByte(text);
  std::size_t lt = text.find('<');
  if (lt != std::string::npos) text.replace(lt, 1, "\x81\x83");
  std::size_t gt = text.find('>');
  if (gt != std::string::npos) text.replace(gt, 1, "\x81\x84");
}

TextPassResult RunTextPass(std::string_view content, int decodedStreams, PageTextState& state,
                           TokenStack& stack, PageTextListener& listener) {
  TextPassResult result;
  if (state.layout == Layout::Positional) {
    PositionalPass pass(state, stack, listener);
    PassEnd end = pass.Run(content, result.reason);
    if (end == PassEnd::Failed) {
      result.ok = false;
      return result;
    }
    if (end == PassEnd::EndOfStream) return result;
    // A font the positional layout does not have: this is an array guide.
    // The stream is read again from its first byte with the array rules.
    state.layout = Layout::Array;
  }
  RunArrayPass(content, decodedStreams, state, stack, listener);
  return result;
}

}  // namespace ts
