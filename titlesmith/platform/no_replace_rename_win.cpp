#include <windows.h>

#include "platform/no_replace_rename.h"
#include "platform/win_error.h"

namespace ts {

namespace {

bool Failed(std::string* error) {
  if (error) *error = win::MessageOf(::GetLastError());
  return false;
}

}  // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing target in
// the same step as the move. Like rename on POSIX, a move to another volume
// is refused rather than copied.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  return Failed(error);
}

bool RenameByLinkNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  // CreateHardLinkW never replaces an existing name either.
  if (!::CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return Failed(error);
  if (!::DeleteFileW(from.c_str())) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(to.c_str());  // the file keeps its old name only
    ::SetLastError(code);
    return Failed(error);
  }
  return true;
}

}  // namespace ts
