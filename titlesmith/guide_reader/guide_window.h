#pragma once
// The window's side of reading a guide that is on disk: the hour list made
// ready, the guide read into the track table, failures reported, and the
// finish (hours, recording list, status text).
#include <QString>
#include <filesystem>

class TForm1;

namespace ts {

// Reads guide into form.TrackTable and fills the form from it. channel names
// the channel in the status text. Returns true when the guide was read.
bool ReadGuideIntoForm(TForm1& form, const std::filesystem::path& guide, const QString& channel);

}  // namespace ts
