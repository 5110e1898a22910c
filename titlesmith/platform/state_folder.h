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

// How help texts name UserStateFolder(): the variable it comes from, as the
// system's own shell writes it, and the folder taken while that variable is
// not set ("$XDG_STATE_HOME" and "~/.local/state" on POSIX;
// "%LOCALAPPDATA%" and none on Windows, which always sets it).
struct UserStateFolderNames {
  std::string variable;
  std::string fallback;  // empty: none
};
UserStateFolderNames UserStateFolderHelpNames();

}  // namespace ts
