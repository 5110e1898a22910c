#pragma once
// The bulk download: its plan, the night's (Night::PlanBulkDownload), and
// where its loop has got to, the main window's (its view owns one; its
// designer-era name for the channel index is BulkIndex).
#include <filesystem>
#include <string>

#include "guide_source/guide_location.h"

namespace ts {

// The plan, fixed when the button is clicked: a change of week or guide path
// while the download runs must not send the rest of the guides into another
// week's folder.
struct BulkPlan {
  GuideSettings settings;
  GuideWeek week;
  std::filesystem::path folder;  // where every guide of the download goes
  std::string base;              // the address the remote names follow
};

struct BulkDownload {
  // The channel (item of ComboBox1) being fetched; 0 outside a bulk download.
  int Index = 0;
  bool running = false;       // the fetch loop is under way
  bool restartAsked = false;  // clicked again meanwhile: start over at the first channel
};

}  // namespace ts
