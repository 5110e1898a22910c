#pragma once
// What every load must leave in the track table, whatever the guide held.
#include <cstdlib>
#include <cstring>

#include "guide_reader/track_table.h"
#include "platform/sjis.h"

namespace ts::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline void CheckTable(const TrackTable& table) {
  Check(table.TrackCount >= 0);
  // The entry after the last counted one is always written.
  Check(static_cast<std::size_t>(table.TrackCount) < table.Entries.size());
  Check(table.HourStart.size() == table.HourLabel.size());
  Check(!table.HourStart.empty());
  for (int i = 0; i < table.TrackCount; ++i) {
    const TrackEntry& e = table.Entries[static_cast<std::size_t>(i)];
    Check(e.SourcePath.empty());
    for (const std::string* text : {&e.Title, &e.Performer}) {
      Check(text->find('\0') == std::string::npos);
      // No forbidden one-byte character is left at a character boundary.
      for (std::size_t k = 0; k < text->size(); k = sjis::NextChar(*text, k))
        Check(std::strchr("\\/:;*?\"<>|", (*text)[k]) == nullptr);
    }
  }
}

}  // namespace ts::fuzz
