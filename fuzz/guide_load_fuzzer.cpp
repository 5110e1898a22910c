// The whole read of a guide: bytes to the finished track table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "guide_reader/guide_load.h"
#include "table_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One table for every input, as the program keeps one for all its loads.
  static ts::TrackTable table;
  std::string_view guide(reinterpret_cast<const char*>(data), size);
  ts::GuideLoadResult r = ts::LoadGuideBytes(guide, table);
  ts::fuzz::Check(r.status != ts::GuideLoadResult::Status::CannotOpen);
  ts::fuzz::Check(r.status == ts::GuideLoadResult::Status::Read || !r.endReason.empty());
  ts::fuzz::CheckTable(table);
  return 0;
}
