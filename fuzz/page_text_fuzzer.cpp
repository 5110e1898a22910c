// The text pass and the track-table rules over content streams given as they
// are (the whole-read fuzzer mostly mutates compressed bytes, which rarely
// inflate). The input is split into streams at each "\n%%STREAM\n".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "guide_reader/page_text.h"
#include "guide_reader/tokens.h"
#include "guide_reader/track_rules.h"
#include "table_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ts::TrackTable table;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ts::TrackTableBuilder builder(table);
  builder.StartLoad();
  ts::PageTextState state;
  ts::TokenStack stack;
  int decoded = 0;
  constexpr std::string_view kSeparator = "\n%%STREAM\n";
  for (;;) {
    std::size_t end = input.find(kSeparator);
    ts::RunTextPass(input.substr(0, end), decoded++, state, stack, builder);
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + kSeparator.size());
  }
  builder.Finish();
  ts::fuzz::CheckTable(table);
  return 0;
}
