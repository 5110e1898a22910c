#pragma once
// Small helpers shared by the guide reader tests.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guide_reader/track_table.h"
#include "platform/sjis.h"

namespace ts::test {

// Shift-JIS from the UTF-8 of the test source, and back for messages.
inline std::string S(std::string_view utf8) { return sjis::FromUtf8(utf8); }
inline std::string U(std::string_view shiftJis) { return sjis::ToUtf8(shiftJis); }

using TrackList = std::vector<std::pair<std::string, std::string>>;  // UTF-8 title, performer

// The counted tracks, in UTF-8.
inline TrackList Tracks(const TrackTable& table) {
  TrackList list;
  for (int i = 0; i < table.TrackCount; ++i)
    list.emplace_back(U(table.Entries[static_cast<std::size_t>(i)].Title),
                      U(table.Entries[static_cast<std::size_t>(i)].Performer));
  return list;
}

using HourList = std::vector<std::pair<int, std::string>>;  // start, UTF-8 label

inline HourList Hours(const TrackTable& table) {
  HourList list;
  for (std::size_t h = 0; h < table.HourStart.size(); ++h)
    list.emplace_back(table.HourStart[h], h < table.HourLabel.size() ? U(table.HourLabel[h]) : "<missing>");
  return list;
}

}  // namespace ts::test
