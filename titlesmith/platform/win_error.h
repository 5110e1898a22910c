#pragma once
// The Windows halves of the stand-ins: system error codes as errno values
// and as text. Windows only.
#include <string>

namespace ts::win {

// The errno value the C runtime would give for a Win32 error code (EEXIST
// for ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS, ENOENT for a missing file
// or folder, EACCES for a refusal ...); EIO for the rest.
int ErrnoOf(unsigned long error);

// The system's message for a Win32 error code, in English where the system
// has it, without the closing line break.
std::string MessageOf(unsigned long error);

}  // namespace ts::win
