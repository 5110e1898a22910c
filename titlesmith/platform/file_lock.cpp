/*
 * Takes an exclusive flock without blocking; only a call interrupted by a signal is repeated.
 */
#include "platform/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace ts {

bool TryLockFile(std::FILE* file) {
  if (!file) return false;
  int result;
  do {
    result = ::flock(::fileno(file), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace ts
