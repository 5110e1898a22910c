#pragma once
// Opening a file by its path. Every file the core reads or writes with C
// streams is opened here, so that a path never has to become narrow text on
// its way to the system: on Windows the wide name is used (_wfopen,
// CreateFileW), on POSIX the path's own bytes. Files opened here are never
// inherited by programs the process starts. Plain C++, no Qt.
#include <cstdio>
#include <filesystem>

namespace ts {

// As std::fopen with mode ("rb", "r+b", "wb", "ab" ...). Null with errno set
// when the file cannot be opened.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// A new file at path, open for writing in binary mode; never an existing file
// (or anything else of that name): then null with errno EEXIST. (Wine's C
// runtime takes fopen's "x" to truncate an existing file, so the Windows half
// creates the file with CREATE_NEW.)
std::FILE* CreateNewFile(const std::filesystem::path& path);

}  // namespace ts
