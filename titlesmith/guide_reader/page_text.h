#pragma once
// The text pass over one inflated content stream of a guide. Two page
// layouts are known:
//   positional - hour headings in font /F0, table rows in /F1, every cell a
//                `Tj` string placed by `TD` moves; title and performer are
//                told apart by their horizontal position;
//   array      - every row one `TJ` array of two hexadecimal strings (or a
//                sequence of `Tj` strings); headings between `Tr` operators.
// A load starts positional; the first font other than /F0 and /F1 switches
// the rest of the load to the array layout (the stream where it is met is
// read again from its start).
#include <string>
#include <string_view>

#include "guide_reader/tokens.h"

namespace ts {

enum class Layout { Positional, Array };

// What the text pass reports, in the order met, to the track-table rules.
class PageTextListener {
 public:
  virtual ~PageTextListener() = default;

  // Positional layout, after every `Tj`. The rules may empty lineText.
  // lineText[0, appendedFrom) is the text the previous TextRun left (the pass
  // only appends to lineText or empties it). Returns false to end the pass of
  // this stream (the maintenance notice).
  virtual bool TextRun(std::string& lineText, std::size_t appendedFrom, float columnX) = 0;
  // Positional layout, after a `Tf` of /F0 or /F1.
  virtual void FontChange(std::string_view name) = 0;

  // Array layout.
  virtual void RowPair(std::string_view title, std::string_view performer) = 0;
  virtual void SingleString(std::string_view text, bool continuesTitle) = 0;
  virtual void HeadingToggle() = 0;
  // Array layout: `BT` clears the rules' LastCell.
  virtual void ClearLastCell() = 0;
  // The switch to the array layout, and the start of every array stream,
  // clear LastCell and HeadingMode.
  virtual void StartArrayStream() = 0;
  // True once the listener takes no more reports (the table is full): the
  // array pass then ends the stream's reading.
  virtual bool Stopped() const { return false; }
};

// State of the text pass that lives for one load.
struct PageTextState {
  Layout layout = Layout::Positional;
  float ColumnX = 0;     // positional: sum of the TD moves since the last BT
  float PageActive = 0;  // array: rows are read while it is above 0
};

struct TextPassResult {
  bool ok = true;
  std::string reason;  // why the stream's pass failed (a TD operand that is not a number)
};

// Runs the pass over one content stream. decodedStreams is the number of
// streams taken up before this one in the load.
TextPassResult RunTextPass(std::string_view content, int decodedStreams, PageTextState& state,
                           TokenStack& stack, PageTextListener& listener);

// The page's hexadecimal strings: "pre<8a79zz41>post" becomes "pre" followed by
// the decoded bytes (a pair that is not two hex digits is copied as it is,
// whatever followed the first ">" is dropped); then the first "<" left and the
// first ">" left become the full-width "＜" and "＞". The text ends at a zero
// byte, as the page's texts always did.
void DecodeHexText(std::string& text);

// A TD operand: a decimal floating-point number as the page writes it
// ("72", "-14.5", "1e2", "+3", ".5"). False for anything else, and for
// values a single-precision float cannot hold (a page never moves that far).
bool ParseFloatOperand(std::string_view text, float& value);

// "楽曲タイトル" (song title) and "メンテナンスの為休止致します" (suspended
// for maintenance) as the array layout's hexadecimal strings write them.
inline constexpr std::string_view kTitleHeaderHex = "8a798bc8835e83438367838b";
inline constexpr std::string_view kMaintenanceHex =
    "83818393836583698393835882cc88d78b788e7e927682b582dc82b7";

}  // namespace ts
