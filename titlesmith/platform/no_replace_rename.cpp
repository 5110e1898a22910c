#include "platform/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ts {

namespace {

bool Failed(int code, std::string* error) {
  if (error) *error = std::strerror(code);
  errno = code;
  return false;
}

int RenameAt2NoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  if (RenameAt2NoReplace(from.c_str(), to.c_str()) == 0) return true;
  const int code = errno;
  // EINVAL: the file system does not know the flag; ENOSYS: the kernel does
  // not know the call. Every other error is the answer.
  if (code != EINVAL && code != ENOSYS) return Failed(code, error);

  return RenameByLinkNoReplace(from, to, error);
}

bool RenameByLinkNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  // link() never replaces an existing name either.
  if (::link(from.c_str(), to.c_str()) != 0) return Failed(errno, error);
  if (::unlink(from.c_str()) != 0) {
    const int unlinkCode = errno;
    ::unlink(to.c_str());  // the file keeps its old name only
    return Failed(unlinkCode, error);
  }
  return true;
}

}  // namespace ts
