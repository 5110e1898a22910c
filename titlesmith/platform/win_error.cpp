/*
 * Turns Win32 error codes into errno values and into UTF-8 text. The two functions are independent
 * and keep no state; each takes the code as an argument, and neither reads the thread's last error
 * itself.
 */
#include "platform/win_error.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace ts::win {

int ErrnoOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

std::string MessageOf(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD n = 0;
  // English first; the system's own language where it has no English text.
  for (const DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
    // The system allocates the buffer and stores its address in text, hence the cast of a pointer
    // to the pointer. Inserts such as %1 stay as they are, since no arguments are passed.
    n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(error), language, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (n != 0) break;
  }
  std::string out;
  if (n != 0 && text) {
    // This first call only measures; passing n as the length keeps a terminating zero out of the
    // size.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      out.resize(static_cast<std::size_t>(size));
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
    }
  }
  // Freed only now because the conversion reads from it.
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  // Also covers a failed conversion, so the result is never empty: "system error 12345".
  if (out.empty()) out = "system error " + std::to_string(error);
  return out;
}

}  // namespace ts::win
