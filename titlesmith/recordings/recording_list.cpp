/*
 * Maps list rows to guide tracks and fills the list from that mapping. Rows start at the chosen
 * hour's first track and wrap past the end, so each usable track gets one row.
 */
#include "recordings/recording_list.h"

#include <algorithm>

namespace ts {

int UsableTrackCount(const TrackTable& table) {
  return std::clamp(table.TrackCount, 0, static_cast<int>(table.Entries.size()));
}

int EffectiveHour(const TrackTable& table, int hour) {
  return (hour >= 0 && hour < table.HourCount()) ? hour : 0;
}

int TrackOfRow(const TrackTable& table, int hour, int row) {
  const int count = UsableTrackCount(table);
  if (count < 1) return -1;
  const int h = EffectiveHour(table, hour);
  const long long start = table.HourStart.empty() ? 0 : table.HourStart[h];
  // A start or row outside the table still lands on a track, never before it.
  const long long t = (start + row) % count;
  // The % keeps the dividend's sign: with 10 tracks, start 8 and row 5 give 3, but start 0 and row
  // -3 give -3, moved to 7.
  return static_cast<int>(t < 0 ? t + count : t);
}

int HourOfTrack(const TrackTable& table, int track) {
  const int hours = table.HourCount();
  // Relies on ascending starts: with 0, 20, 40, track 25 stops at h = 2 and yields 1.
  for (int h = 0; h < hours; ++h)
    if (table.HourStart[h] > track) return std::max(0, h - 1);
  return std::max(0, hours - 1);
}

void RebuildRecordingList(const TrackTable& table, int hour, const NameRule& rule,
                          RecordingRows& rows) {
  rows.Clear();
  const int count = UsableTrackCount(table);
  for (int r = 0; r < count; ++r) {
    const TrackEntry& entry = table.Entries[TrackOfRow(table, hour, r)];
    rows.Add(ComposeTargetName(entry, rule), entry.DefaultChecked);
  }
}

void SetAllChecked(RecordingRows& rows, bool checked) {
  for (int r = 0; r < rows.Count(); ++r) rows.SetChecked(r, checked);
}

}  // namespace ts
