#include "platform/file_status.h"

#include <sys/stat.h>

namespace ts {

std::optional<std::time_t> RegularFileLastWrite(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mtime;
}

// The file systems of POSIX systems here tell names apart by case.
bool ExistsAsNamed(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace ts
