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
  using Status = ts::GuideLoadResult::Status;
  // A file that is no guide says why; a table loaded then holds a track.
  ts::fuzz::Check(r.status != Status::NotAGuide || r.notAGuide != ts::GuideLoadResult::NotAGuide::None);
  ts::fuzz::Check(r.status == Status::Read || r.status == Status::NotAGuide || !r.endReason.empty());
  ts::fuzz::Check(r.status != Status::Read || table.TrackCount >= 1);
  ts::fuzz::CheckTable(table);
  return 0;
}
