#pragma once
// The track list as text for the clipboard, one line per checked row.
#include <string>

#include "guide_reader/track_table.h"
#include "recordings/file_names.h"
#include "recordings/recording_list.h"

namespace ts {

// The layouts, by item index of the layout list (ComboBox4). Any other
// index (no selection) joins the two fields without a separator.
enum ExportLayout : int {
  kExportCsv = 0,          // first + "," + second
  kExportSeparator = 1,    // first + pad + separator + pad + second
  kExportSpace = 2,        // first + " " + second
  kExportTab = 3,          // first + TAB + second
  kExportFileNames = 4,    // the row's text
  kExportNoSeparator = 5,  // first + second; the list's last row gets no line end
};

// The Shift-JIS text of the checked rows in list order, each line ended by
// CR LF (except as layout 5 says). first and second follow the rule's name
// order and come from the track's performer and title, so edits of a row's
// name show only in layout 4. Fields are written as they are: a comma in a
// title stays a comma in the CSV layout.
std::string CopyTrackList(const TrackTable& table, int hour, const RecordingRows& rows, int layout,
                          const NameRule& rule);

}  // namespace ts
