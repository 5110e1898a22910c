#pragma once
// What a recording is: a regular file that can be read. A drop on the window,
// the automatic import's series and titlesmith-cli run ask this one rule, so
// a folder, a device or a file that is not there is never renamed or read as
// a recording (every later recording would then land one track off).
#include <filesystem>
#include <string>

namespace ts {

enum class RecordingFault {
  None,        // a regular file that can be read
  Missing,     // nothing of that name
  Folder,      // a folder
  NotAFile,    // a device, a pipe, a socket …
  Unreadable,  // a regular file this user cannot read
};

// Looks at the path (following a link): what keeps it from being a
// recording, or None. A pipe or device is never opened.
RecordingFault CheckRecording(const std::filesystem::path& file);

inline bool IsRecording(const std::filesystem::path& file) { return CheckRecording(file) == RecordingFault::None; }

// The reason in titlesmith-cli's words ("a folder, not a recording" …);
// empty for None.
std::string RecordingFaultText(RecordingFault fault);

}  // namespace ts
