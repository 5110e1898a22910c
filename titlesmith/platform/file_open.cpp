/*
 * Opens C streams on POSIX with close-on-exec set, so a program started later does not inherit
 * them.
 */
#include "platform/file_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ts {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  const std::string withCloseOnExec = std::string(mode) + "e";
  return std::fopen(path.c_str(), withCloseOnExec.c_str());
}

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    // close and unlink may overwrite errno, so fdopen's error is kept for the caller.
    const int saved = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = saved;
  }
  return file;
}

}  // namespace ts
