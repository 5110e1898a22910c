#pragma once
// The user's own folder for what the program keeps between runs (the runs'
// journals): $XDG_STATE_HOME when it is an absolute path, else
// ~/.local/state on POSIX; %LOCALAPPDATA% on Windows. Plain C++, no Qt.
#include <filesystem>
#include <string>

namespace ts {

// Empty when the environment names no such folder.
std::filesystem::path UserStateFolder();

// Why UserStateFolder() is empty, for messages: "neither XDG_STATE_HOME nor
// HOME is set" (POSIX), "LOCALAPPDATA is not set" (Windows).
std::string NoUserStateFolderText();

}  // namespace ts
