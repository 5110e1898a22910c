#include <windows.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>

#include "platform/file_status.h"
#include "platform/no_replace_rename.h"
#include "platform/win_error.h"

namespace ts {

namespace {

bool Failed(std::string* error) {
  const DWORD code = ::GetLastError();
  if (error) *error = win::MessageOf(code);
  errno = win::ErrnoOf(code);
  return false;
}

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file (or folder) a name leads to; a link is taken as itself.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(L".") : folder;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

enum class SameFile { No, SameName, OtherCase };

// Whether from and to are one entry of one folder, and how their names
// differ: not at all (a move onto itself), or only in case (the file system
// ignores case, so to "exists": it is from itself).
SameFile Compare(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::optional<FileIdentity> a = IdentityOf(from);
  if (!a || a != IdentityOf(to)) return SameFile::No;
  const std::wstring fromName = from.filename().native();
  const std::wstring toName = to.filename().native();
  if (!SameIgnoringCase(fromName, toName)) return SameFile::No;  // two links of one file
  const std::optional<FileIdentity> folder = IdentityOf(FolderOf(from));
  if (!folder || folder != IdentityOf(FolderOf(to))) return SameFile::No;
  return fromName == toName ? SameFile::SameName : SameFile::OtherCase;
}

// A name that differs from another only in case: the move is asked for as
// it is; where the file keeps its old case all the same (Wine, on a file
// system that tells case apart, finds the file itself under the new name and
// leaves it), the file goes through a free name of ours beside it. The file
// keeps one of its names on every way out.
bool ChangeCase(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) && ExistsAsNamed(to)) return true;
  std::mt19937 random(std::random_device{}());
  std::filesystem::path step;
  for (int attempt = 0;; ++attempt) {
    step = FolderOf(from) / (from.filename().native() + L"." + std::to_wstring(random()) + L".case");
    if (::MoveFileExW(from.c_str(), step.c_str(), MOVEFILE_WRITE_THROUGH)) break;
    const DWORD code = ::GetLastError();
    if ((code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) || attempt == 15) return Failed(error);
  }
  if (::MoveFileExW(step.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD code = ::GetLastError();
  ::MoveFileExW(step.c_str(), from.c_str(), MOVEFILE_WRITE_THROUGH);  // back to its old name
  ::SetLastError(code);
  return Failed(error);
}

}  // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses an existing target in
// the same step as the move. Like rename on POSIX, a move to another volume
// is refused rather than copied. Windows' file systems ignore case: a name
// that differs from the file's own only in case is no other file, and the
// move changes the case; the very same name is refused as an existing
// target, as on POSIX.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  switch (Compare(from, to)) {
    case SameFile::SameName:
      ::SetLastError(ERROR_ALREADY_EXISTS);
      return Failed(error);
    case SameFile::OtherCase:
      return ChangeCase(from, to, error);
    case SameFile::No:
      break;
  }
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
