#include <sys/stat.h>
#include <sys/types.h>

#include "platform/file_status.h"

namespace ts {

std::optional<std::time_t> RegularFileLastWrite(const std::filesystem::path& file) {
  struct _stat64 st {};
  if (::_wstat64(file.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
  return static_cast<std::time_t>(st.st_mtime);
}

}  // namespace ts
