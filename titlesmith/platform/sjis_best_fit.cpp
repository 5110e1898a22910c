// Windows' best-fit mappings to code page 932: the characters code page 932
// cannot hold that Windows' conversion writes as a near character (é as e,
// « as ≪) instead of "?". Sorted by code point for the binary search.
#include <algorithm>
#include <iterator>

#include "platform/sjis.h"

namespace ts::sjis {

namespace {

struct BestFitEntry {
  char32_t code;
  const char* bytes;  // the Shift-JIS bytes written for it
};

constexpr BestFitEntry kBestFit[] = {
    {0x00A1, "\x21"},  // ¡ -> !
    {0x00A6, "\x7C"},  // ¦ -> |
    {0x00A9, "\x63"},  // © -> c
    {0x00AA, "\x61"},  // ª -> a
    {0x00AB, "\x81\xE1"},  // « -> ≪
    {0x00AD, "\x2D"},  // soft hyphen -> -
    {0x00AE, "\x52"},  // ® -> R
    {0x00AF, "\x81\x50"},  // ¯ -> ￣
    {0x00B2, "\x32"},  // ² -> 2
    {0x00B3, "\x33"},  // ³ -> 3
    {0x00B5, "\x83\xCA"},  // µ -> μ
    {0x00B7, "\x81\x45"},  // · -> ・
    {0x00B8, "\x81\x43"},  // ¸ -> ，
    {0x00B9, "\x31"},  // ¹ -> 1
    {0x00BA, "\x6F"},  // º -> o
    {0x00BB, "\x81\xE2"},  // » -> ≫
    {0x00C0, "\x41"},  // À -> A
    {0x00C1, "\x41"},  // Á -> A
    {0x00C2, "\x41"},  // Â -> A
    {0x00C3, "\x41"},  // Ã -> A
    {0x00C4, "\x41"},  // Ä -> A
    {0x00C5, "\x41"},  // Å -> A
    {0x00C6, "\x41"},  // Æ -> A
    {0x00C7, "\x43"},  // Ç -> C
    {0x00C8, "\x45"},  // È -> E
    {0x00C9, "\x45"},  // É -> E
    {0x00CA, "\x45"},  // Ê -> E
    {0x00CB, "\x45"},  // Ë -> E
    {0x00CC, "\x49"},  // Ì -> I
    {0x00CD, "\x49"},  // Í -> I
    {0x00CE, "\x49"},  // Î -> I
    {0x00CF, "\x49"},  // Ï -> I
    {0x00D0, "\x44"},  // Ð -> D
    {0x00D1, "\x4E"},  // Ñ -> N
    {0x00D2, "\x4F"},  // Ò -> O
    {0x00D3, "\x4F"},  // Ó -> O
    {0x00D4, "\x4F"},  // Ô -> O
    {0x00D5, "\x4F"},  // Õ -> O
    {0x00D6, "\x4F"},  // Ö -> O
    {0x00D8, "\x4F"},  // Ø -> O
    {0x00D9, "\x55"},  // Ù -> U
    {0x00DA, "\x55"},  // Ú -> U
    {0x00DB, "\x55"},  // Û -> U
    {0x00DC, "\x55"},  // Ü -> U
    {0x00DD, "\x59"},  // Ý -> Y
    {0x00DE, "\x54"},  // Þ -> T
    {0x00DF, "\x73"},  // ß -> s
    {0x00E0, "\x61"},  // à -> a
    {0x00E1, "\x61"},  // á -> a
    {0x00E2, "\x61"},  // â -> a
    {0x00E3, "\x61"},  // ã -> a
    {0x00E4, "\x61"},  // ä -> a
    {0x00E5, "\x61"},  // å -> a
    {0x00E6, "\x61"},  // æ -> a
    {0x00E7, "\x63"},  // ç -> c
    {0x00E8, "\x65"},  // è -> e
    {0x00E9, "\x65"},  // é -> e
    {0x00EA, "\x65"},  // ê -> e
    {0x00EB, "\x65"},  // ë -> e
    {0x00EC, "\x69"},  // ì -> i
    {0x00ED, "\x69"},  // í -> i
    {0x00EE, "\x69"},  // î -> i
    {0x00EF, "\x69"},  // ï -> i
    {0x00F0, "\x64"},  // ð -> d
    {0x00F1, "\x6E"},  // ñ -> n
    {0x00F2, "\x6F"},  // ò -> o
    {0x00F3, "\x6F"},  // ó -> o
    {0x00F4, "\x6F"},  // ô -> o
    {0x00F5, "\x6F"},  // õ -> o
    {0x00F6, "\x6F"},  // ö -> o
    {0x00F8, "\x6F"},  // ø -> o
    {0x00F9, "\x75"},  // ù -> u
    {0x00FA, "\x75"},  // ú -> u
    {0x00FB, "\x75"},  // û -> u
    {0x00FC, "\x75"},  // ü -> u
    {0x00FD, "\x79"},  // ý -> y
    {0x00FE, "\x74"},  // þ -> t
    {0x00FF, "\x79"},  // ÿ -> y
    {0x3094, "\x83\x94"},  // ゔ -> ヴ
};

static_assert(std::size(kBestFit) == 79);

}  // namespace

std::string_view BestFit(char32_t c) {
  const auto* end = std::end(kBestFit);
  const auto* it = std::lower_bound(std::begin(kBestFit), end, c,
                                    [](const BestFitEntry& e, char32_t code) { return e.code < code; });
  if (it == end || it->code != c) return {};
  return it->bytes;
}

}  // namespace ts::sjis
