#pragma once
// The bulk download's state on the main window between its events; its view
// owns one (its designer-era name for the channel index is BulkIndex).
#include <filesystem>
#include <string>

#include "guide_source/guide_location.h"

namespace ts {

struct BulkDownload {
  // The channel (item of ComboBox1) being fetched; 0 outside a bulk download.
  int Index = 0;

  // The plan, fixed when the button is clicked: a change of week or guide
  // path while the download runs must not send the rest of the guides into
  // another week's folder.
  GuideSettings settings;
  GuideWeek week;
  std::filesystem::path folder;
  std::string base;

  bool running = false;       // the fetch loop is under way
  bool restartAsked = false;  // clicked again meanwhile: start over at the first channel
};

}  // namespace ts
