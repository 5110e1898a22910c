#pragma once
// What a drop of files on the main window does: load the guide a dropped
// PDF names, import a numbered series from the first recording, or place the
// recordings on the free rows. PlanDrop decides, CarryOutDrop does the
// placing; loading a guide is the window's part (it owns the guide controls).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "guide_reader/track_table.h"
#include "recordings/file_names.h"
#include "recordings/recording_list.h"

namespace ts {

enum class DropAction {
  None,        // nothing to do and nothing to show
  LoadGuide,   // a PDF was dropped: set the guide folder, select the channel, load
  AutoImport,  // automatic import from recordings[0]
  Place,       // place recordings in this order
};

struct DropPlan {
  DropAction action = DropAction::None;
  // LoadGuide: the PDF, its folder ending with the separator (the new guide
  // path), and the channel list item whose text + ".pdf" is the PDF's name
  // (compared ignoring case); -1 keeps the current channel.
  std::filesystem::path guidePdf;
  std::filesystem::path guideFolder;
  int channelIndex = -1;
  // AutoImport: the one dropped recording; Place: the recordings, sorted
  // when sorting on drop is on.
  std::vector<std::filesystem::path> recordings;
  // AutoImport: the count the status bar shows is the number of files
  // dropped, however many the import finds (once it finds any).
  int droppedCount = 0;
};

// Orders two paths for sorting on drop.
using PathLess = std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>;

// Whole paths compared byte by byte with ASCII letters folded, so that
// Take1.wav < take10.wav < take9.wav, and files of different folders are
// ordered by folder first. The window may pass the locale's collation instead.
bool PathLessIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the path's extension (by the extension rule) is ".pdf" in any case.
bool IsGuidePdf(const std::filesystem::path& path);

// The decision for one drop, files in drop order:
//  - automatic import on: only the first file counts; a PDF loads the guide,
//    anything else is imported from;
//  - no guide loaded: only the first file counts, and only if it is a PDF;
//  - otherwise the files up to the first PDF are recordings; a PDF among them
//    loads the guide and the recordings before it are dropped; without a PDF
//    they are placed, sorted first when sortOnDrop is set.
// channelItems are the channel list's texts (Shift-JIS) in list order.
DropPlan PlanDrop(const std::vector<std::filesystem::path>& files, bool autoImport, bool guideLoaded,
                  bool sortOnDrop, const std::vector<std::string>& channelItems,
                  const PathLess& less = PathLessIgnoringCase);

// Runs an AutoImport or Place plan on the list and returns the status bar's
// text (Shift-JIS; empty for the other actions): DropStatusText of the count,
// or, when an automatic import found no recording for the rows there are,
// NoSeriesFoundText. Such an import changes nothing: the rows keep their
// check marks.
std::string CarryOutDrop(const DropPlan& plan, TrackTable& table, int hour, RecordingRows& rows,
                         const NameRule& rule);

// count + "個のファイル名を取得しました。" in Shift-JIS; empty (show nothing) for a
// count below 1.
std::string DropStatusText(int count);

}  // namespace ts
