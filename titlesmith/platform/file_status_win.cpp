#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "platform/file_status.h"

namespace ts {

std::optional<std::time_t> RegularFileLastWrite(const std::filesystem::path& file) {
  struct _stat64 st {};
  if (::_wstat64(file.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::time_t>(st.st_mtime);
}

// The folder's own entry for the name (found whatever its case), compared
// with the name as it is written.
bool ExistsAsNamed(const std::filesystem::path& path) {
  const std::wstring name = path.filename().native();
  // A pattern would find other files; no name on Windows holds * or ?.
  if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return false;
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(path.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return name == entry.cFileName || name == entry.cAlternateFileName;
}

}  // namespace ts
