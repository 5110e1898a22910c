#pragma once
// The window's side of reading a guide that is on disk: the guide read into
// the night (Night::LoadGuide), failures reported, and the finish (the hour
// list, the rows, the status text).
#include <QString>
#include <filesystem>

namespace ts {

class Night;
struct MainView;

// Reads guide into the night and fills the window from it. channel names
// the channel in the status text. Returns true when the guide was read.
bool ReadGuideIntoForm(Night& night, MainView& form, const std::filesystem::path& guide, const QString& channel);

}  // namespace ts
