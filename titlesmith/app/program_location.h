#pragma once
// Where the program lives: its file and folder, and whether it is an
// installed copy. The settings file and, while no guide path is set, the
// guides are found from here.
#include <filesystem>

namespace ts {

// The running program file, and its folder with a trailing separator.
std::filesystem::path ProgramFile();
std::filesystem::path ProgramFolder();
// Tests: the program file as if the program had been started from it (its
// folder then is ProgramFolder()); an empty path restores the real one.
void SetProgramFileForTesting(const std::filesystem::path& file);

// Whether the program is an installed copy: the file that only an
// installation puts there lies at InstalledSignFromProgramFolder(). On
// Linux that is the desktop entry the install rules put beside bin/
// (/usr/bin/titlesmith and /usr/share/applications/titlesmith.desktop, or
// the same under another prefix); on Windows the uninstaller the installer
// writes beside the programs (C:\Program Files\Titlesmith\Uninstall.exe).
// An installed copy keeps its settings and guides in the user's folders
// whoever runs it, an administrator or root too; only another copy (a build
// folder after make run, an unpacked archive) keeps them beside itself.
bool IsInstalledCopy();
// The installed copy's sign, relative to the program's folder.
std::filesystem::path InstalledSignFromProgramFolder();

// The user's folder for the settings file when it does not lie beside the
// program: %APPDATA%\Kirivox Renamer on Windows (the roaming profile, as
// Windows keeps a user's settings), the desktop's per-user configuration
// folder elsewhere (~/.config/Kirivox Renamer). Empty when the environment
// names none.
std::filesystem::path UserSettingsFolder();

}  // namespace ts
