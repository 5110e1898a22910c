#include <io.h>
#include <windows.h>

#include "platform/file_lock.h"

namespace ts {

bool TryLockFile(std::FILE* file) {
  if (!file) return false;
  const intptr_t osHandle = ::_get_osfhandle(::_fileno(file));
  if (osHandle == -1) return false;
  // Windows' locks keep every other handle from the bytes they cover, also
  // from reading them: the lock covers one byte far past any journal's end,
  // so that the journal stays readable (for undo --list) while its run holds
  // the lock. The system lets go of it when the handle is closed.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return ::LockFileEx(reinterpret_cast<HANDLE>(osHandle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                      0, &at) != 0;
}

}  // namespace ts
