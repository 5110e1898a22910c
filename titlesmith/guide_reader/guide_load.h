#pragma once
// One entry point for reading a guide into the track table: the start of the
// load, the container scan, the stream loop with the text pass and the
// table's part of the finish. The window fills its controls from the table
// afterwards (the hour list from HourStart/HourLabel, the list rows from
// entries 0 .. TrackCount-1).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "guide_reader/page_text.h"
#include "guide_reader/track_table.h"

namespace ts {

struct StreamFailure {
  std::int32_t objectNumber = 0;
  std::string reason;  // Shift-JIS, like every text of the core
};

struct GuideLoadResult {
  enum class Status {
    Read,        // the guide was read; failures lists the streams that failed
    CannotOpen,  // the file could not be opened or read
    EndedEarly,  // an object number is not a decimal integer; see endReason
  } status = Status::Read;
  Layout layout = Layout::Positional;
  // One per stream whose reading failed (its length, its compressed data or
  // a TD operand); the reading went on with the next stream and the rows
  // stored before the failure stay.
  std::vector<StreamFailure> failures;
  std::string endReason;  // EndedEarly: why (Shift-JIS)
  int decodedStreams = 0;  // streams taken up, failed ones included
};

// The start of a load: entry 0's Title and Performer emptied, its check mark
// set. The load of a channel runs it before looking for the guide, so a load
// that ends before the guide is read leaves the table like this.
void StartGuideLoad(TrackTable& table);

// Reads the guide file (it is only read; nothing is written beside it).
// Status Read: TrackCount, entries 0 .. TrackCount-1 (forbidden characters
// mapped, SourcePath emptied), HourStart and HourLabel (one element per hour,
// same size) are those of the guide.
// CannotOpen / EndedEarly: the table keeps the previous guide's TrackCount and
// entries, except entry 0 emptied (StartGuideLoad); the hours are the single
// hour {0, ""}.
GuideLoadResult LoadGuideFile(const std::filesystem::path& guide, TrackTable& table);

// The same for the bytes of a guide already in memory (never CannotOpen).
GuideLoadResult LoadGuideBytes(std::string_view guide, TrackTable& table);

}  // namespace ts
