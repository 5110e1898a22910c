#pragma once
// The normalisation Pastematch runs on a pasted text before it compares, and
// the comparison itself. Texts are Shift-JIS bytes; line breaks are CR LF,
// as they are in text on the clipboard.
#include <string>
#include <string_view>

namespace pm {

// Group A, run when "スペースと改行を除去" is checked: removes half-width
// spaces, full-width spaces "　", carriage returns and line feeds.
std::string RemoveSpacesAndLineBreaks(std::string_view text);

// Group B, run after group A when "Kirivox向け文字変換" is checked: runs of
// doubled "&", "-", "(", "'", "[" and double quote collapse to one, then the
// characters that file names cannot hold become their full-width forms
// (\ / : ; * ? " < > | to ￥ ／ ： ； ＊ ？ ” ＜ ＞ ｜).
std::string ConvertForKirivox(std::string_view text);

// Both groups as the options ask, in their order.
std::string Normalize(std::string_view text, bool removeSpacesAndLineBreaks, bool convertForKirivox);

enum class Comparison { LengthDiffers, ContentDiffers, Same };

// Whole texts, byte for byte: the lengths first, then the bytes.
Comparison Compare(std::string_view first, std::string_view second);

}  // namespace pm
