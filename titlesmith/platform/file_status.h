#pragma once
// What the file system says of a file, as the rules ask it: whether it is a
// regular file and when it was last written, to the second (the time the
// user's file manager shows). Plain C++ on POSIX, no Qt.
#include <ctime>
#include <filesystem>
#include <optional>

namespace ts {

// When a regular file (a link is followed) was last written; nullopt for a
// file that cannot be read, and for a folder, a device or a pipe.
std::optional<std::time_t> RegularFileLastWrite(const std::filesystem::path& file);

// Whether the folder holds an entry (a file, a folder, a link) under exactly
// this name. Where the file system ignores case (Windows'), "a.wav" is not
// there while the folder holds "A.wav", although opening "a.wav" would open
// that file: after a rename that changed only the case, this tells which of
// the two names the file has.
bool ExistsAsNamed(const std::filesystem::path& path);

}  // namespace ts
