/*
 * Builds the clipboard text in one pass over the rows, skipping unchecked ones. The hour decides
 * which track a row shows, and the fields are read from that track's entry, while the file name
 * layout takes the row's own text.
 */
#include "recordings/track_export.h"

namespace ts {

std::string CopyTrackList(const TrackTable& table, int hour, const RecordingRows& rows, int layout,
                          const NameRule& rule) {
  std::string text;
  if (UsableTrackCount(table) < 1) return text;  // no guide, no rows
  const int count = rows.Count();
  for (int r = 0; r < count; ++r) {
    if (!rows.Checked(r)) continue;
    const TrackEntry& entry = table.Entries[TrackOfRow(table, hour, r)];
    const std::string& first = rule.titleFirst ? entry.Title : entry.Performer;
    const std::string& second = rule.titleFirst ? entry.Performer : entry.Title;
    bool lineEnd = true;
    switch (layout) {
      case kExportCsv:
        text += first + "," + second;
        break;
      case kExportSeparator:
        text += first + rule.separatorPad + rule.separator + rule.separatorPad + second;
        break;
      case kExportSpace:
        text += first + " " + second;
        break;
      case kExportTab:
        text += first + "\t" + second;
        break;
      case kExportFileNames:
        text += rows.Text(r);
        break;
      case kExportNoSeparator:
        text += first + second;
        // The test is on the place in the list, not on the last checked row: of three rows with
        // the third unchecked, the second still ends in CR LF.
        lineEnd = r != count - 1;
        break;
      default:
        text += first + second;
        break;
    }
    if (lineEnd) text += "\r\n";
  }
  return text;
}

}  // namespace ts
