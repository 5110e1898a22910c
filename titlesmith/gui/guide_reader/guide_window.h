#pragma once
// The window's side of reading a guide that is on disk: what the night's
// read said (failures, a file that is no guide) and the finish (the hour
// list, the status text).
#include <QString>
#include <filesystem>

#include "guide_reader/guide_load.h"

namespace ts {

class Night;
struct MainView;

// Shows what reading guide into the night said (Night::LoadGuide, or the
// read of Night::LoadChannel): for a guide loaded, the hour list and the
// status text naming channel; otherwise why it was not, with the previous
// guide left on the screen as it is in the night.
void ShowGuideRead(const Night& night, MainView& form, const std::filesystem::path& guide,
                   const GuideLoadResult& result, const QString& channel);

// Why a file read to its end is no guide, as the window says it.
QString NotAGuideText(GuideLoadResult::NotAGuide why);

}  // namespace ts
