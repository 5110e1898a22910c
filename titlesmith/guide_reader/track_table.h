#pragma once
// The track table a guide load fills and every other part reads.
#include <filesystem>
#include <string>
#include <vector>

namespace ts {

struct TrackEntry {
  std::string Title;       // Shift-JIS
  std::string Performer;   // Shift-JIS
  std::filesystem::path SourcePath;  // the recording assigned to the track; empty when none
  bool DefaultChecked = true;        // the list row's check mark is set from it
};

struct TrackTable {
  // Entries 0 .. TrackCount-1 are the guide's tracks, in guide order. The
  // vector may hold more (rows of an earlier load); they are never read.
  std::vector<TrackEntry> Entries;
  int TrackCount = 0;
  // One element per hour of the loaded guide (the items "1", "2" ... of the
  // hour list): the entry index of the hour's first track and its heading.
  std::vector<int> HourStart{0};
  std::vector<std::string> HourLabel{std::string()};

  int HourCount() const { return static_cast<int>(HourStart.size()); }
};

}  // namespace ts
