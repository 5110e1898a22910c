#pragma once
// Small track tables for the recording-list rules.
#include <string>
#include <vector>

#include "guide_reader/track_table.h"

namespace ts::testing {

// count tracks with performer "P<i>" and title "T<i>", hours starting at
// hourStarts.
inline TrackTable MakeTable(int count, std::vector<int> hourStarts = {0}) {
  TrackTable table;
  for (int i = 0; i < count; ++i) {
    TrackEntry e;
    e.Performer = "P" + std::to_string(i);
    e.Title = "T" + std::to_string(i);
    table.Entries.push_back(e);
  }
  table.TrackCount = count;
  table.HourStart = hourStarts;
  table.HourLabel.assign(hourStarts.size(), std::string());
  for (std::size_t h = 0; h < hourStarts.size(); ++h)
    table.HourLabel[h] = std::to_string(h + 1) + ":00";
  return table;
}

}  // namespace ts::testing

namespace ts::testing {

// Names a case of a parameterised test after its `what` text.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p; ++p) {
      const char c = *p;
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!alnum) {
        upper = true;
        continue;
      }
      name += (upper && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
    return name;
  }
};

}  // namespace ts::testing
