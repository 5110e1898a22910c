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

// Whether the program is an installed copy: it lies where the install rules
// put it, with the desktop entry they install at
// InstalledEntryFromProgramFolder() beside it (/usr/bin/titlesmith and
// /usr/share/applications/titlesmith.desktop, or the same under another
// prefix). An installed copy keeps its settings and guides in the
// user's folders whoever runs it, root too; only another copy (a build
// folder after make run, an unpacked archive) keeps them beside itself.
bool IsInstalledCopy();
// Where the install rules put the desktop entry, relative to the program's folder.
std::filesystem::path InstalledEntryFromProgramFolder();

}  // namespace ts
