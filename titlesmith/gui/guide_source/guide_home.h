#pragma once
// The folder that stands in for an empty guide path (and an empty past-guide
// folder). A copy run from a folder it can write into (the build folder, an
// unpacked archive) keeps its guides beside itself; an installed copy
// (IsInstalledCopy) keeps them in the user's data folder
// (~/.local/share/Kirivox Renamer/), whoever runs it and whether or not it
// could write into its own folder, and a fetched guide is kept there from
// one start to the next.
#include <filesystem>

namespace ts {

// The program's folder when it is not an installed copy and a new file can
// be made there, else the user's data folder, each with a trailing
// separator. The data folder is not made
// here: the load makes the guide folder when it first fetches a guide.
std::filesystem::path DefaultGuideFolder();

// Makes the user's data folder (with its parents) when folder lies inside
// it: the bulk download makes only the last folder of its path, and a new
// user has no data folder yet.
void MakeDataFolderFor(const std::filesystem::path& folder);

}  // namespace ts
