/*
 * Tests a path from existence through file type to a trial open, and reports the first obstacle
 * met.
 */
#include "recordings/recording_file.h"

#include <cstdio>
#include <system_error>

#include "platform/file_open.h"

namespace ts {

RecordingFault CheckRecording(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  // A status query that fails outright gives file_type::none, which exists() counts as absent, so
  // it ends as Missing rather than as an exception.
  if (!std::filesystem::exists(st)) return RecordingFault::Missing;
  if (std::filesystem::is_directory(st)) return RecordingFault::Folder;
  if (!std::filesystem::is_regular_file(st)) return RecordingFault::NotAFile;
  // Only a regular file is opened: opening a pipe for reading would wait for
  // a writer.
  std::FILE* opened = OpenFile(file, "rb");
  if (!opened) return RecordingFault::Unreadable;
  std::fclose(opened);
  return RecordingFault::None;
}

std::string RecordingFaultText(RecordingFault fault) {
  switch (fault) {
    case RecordingFault::None: return std::string();
    case RecordingFault::Missing: return "no such file";
    case RecordingFault::Folder: return "a folder, not a recording";
    case RecordingFault::NotAFile: return "not a regular file";
    case RecordingFault::Unreadable: return "cannot be read";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return std::string();
}

}  // namespace ts
