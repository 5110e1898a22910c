#pragma once
// Moving a file to a new name without ever replacing a file of that name,
// also one that another program creates at the same moment: the move is one
// operation of the file system that refuses an existing target, never "check,
// then rename". Plain C++ on POSIX, no Qt.
#include <filesystem>
#include <string>

namespace ts {

// Moves from to to. False when to exists (of any kind), when from is missing,
// or when the file system refuses the move; error then holds the system's
// reason, and errno its code as the C library gives it (EEXIST, ENOENT,
// ENAMETOOLONG, EACCES ...: on Windows the system's error made one of them). Uses renameat2 with RENAME_NOREPLACE; where the file system lacks
// that flag, a hard link to the new name followed by the removal of the old
// one (the link, too, refuses an existing name).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error = nullptr);

// The fallback alone: a hard link to the new name, then the old name
// removed. Refuses an existing target the same way.
bool RenameByLinkNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                           std::string* error = nullptr);

}  // namespace ts
