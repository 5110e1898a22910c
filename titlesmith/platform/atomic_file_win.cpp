// The Windows half of atomic_file.h. The file is written under a temporary
// name of ours beside the destination (Windows has no unnamed files),
//   DESTINATION.<pid>-<random>-<check>.part
// (or .<pid>-<random>-<check>.part where the name leaves no room), the same
// names as on POSIX. The temporary is open without sharing for writing, so
// no other program writes it while we do; once finished, it is flushed
// (FlushFileBuffers) and put over the destination with ReplaceFileW (which
// keeps the old file's attributes and security) or, for a new file,
// MoveFileExW with MOVEFILE_WRITE_THROUGH. Every Open clears the temporaries
// of ours for its destination whose writer process is gone.
//
// CommitAsNew moves the temporary to its public name without replacing
// anything (Windows' moves refuse an existing name); a handle kept open on
// the file tells Abandon whether that name still holds our file. Unlike on
// POSIX, such a file outlives a writer that is killed: without hard links
// nothing marks it as ours.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/path_text.h"
#include "platform/temporary_name.h"
#include "platform/win_error.h"

namespace ts {

namespace {

using temporary_name::FolderOf;
using temporary_name::FollowLinks;
using temporary_name::FreshVariant;
using temporary_name::kAttempts;
using temporary_name::kBufferSize;
using temporary_name::RandomWord;
using temporary_name::TemporaryName;
using temporary_name::WriterOf;

std::atomic<bool> g_allowUnnamed{true};  // kept for the tests; Windows has no unnamed files

bool WriterAlive(long pid) {
  if (pid <= 0) return true;  // not a process: leave it alone
  if (static_cast<DWORD>(pid) == ::GetCurrentProcessId()) return true;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

HANDLE HandleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Whether path still names the file open on fd. The names asked about lie
// in the folder the file was made in, so only the file's index is compared:
// Wine tells no volume for a handle opened as ours is (its serial comes back
// 0), and a moved file was never moved to another volume.
bool NamesFile(const std::filesystem::path& path, int fd) {
  const HANDLE ours = HandleOf(fd);
  if (ours == INVALID_HANDLE_VALUE) return false;
  HANDLE byName = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (byName == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = ::GetFileInformationByHandle(byName, &a) && ::GetFileInformationByHandle(ours, &b) &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(byName);
  return same;
}

bool NameTooLong(DWORD error) { return error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_INVALID_NAME; }

}  // namespace

void AtomicFile::AllowUnnamedFiles(bool allowed) { g_allowUnnamed = allowed; }

AtomicFile::AtomicFile(std::filesystem::path destination, bool asNew)
    : destination_(FollowLinks(std::move(destination))), asNew_(asNew) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail() { return Fail(win::MessageOf(::GetLastError())); }

bool AtomicFile::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// An existing destination the writer may not write (read-only, or refused
// by its security) is not replaced, although its folder would take the
// move.
bool AtomicFile::MayReplace() {
  if (asNew_) return true;
  const DWORD attributes = ::GetFileAttributesW(destination_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // a new file
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return Fail();
  }
  HANDLE probe = ::CreateFileW(destination_.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_ACCESS_DENIED) return Fail();
    return true;  // a folder, a file in use ...: the move gives the answer
  }
  ::CloseHandle(probe);
  return true;
}

// Windows: a replaced file keeps its attributes through ReplaceFileW.
void AtomicFile::KeepOwnerAndMode(int) const {}

// The temporaries of ours for this destination whose writer is gone.
void AtomicFile::ClearLeftovers() const {
  const std::filesystem::path folder = FolderOf(destination_);
  const std::string name = PathToUtf8(destination_.filename());
  std::error_code ec;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<long> writer = WriterOf(PathToUtf8(it->path().filename()), name);
    if (writer && !WriterAlive(*writer)) leftovers.push_back(it->path());
  }
  // A file still open without sharing (a writer alive after all) refuses.
  for (const std::filesystem::path& path : leftovers) ::DeleteFileW(path.c_str());
}

bool AtomicFile::Open() {
  Abandon();
  error_.clear();
  if (!MayReplace()) return false;
  ClearLeftovers();
  return CreateNamed();
}

bool AtomicFile::CreateUnnamed(const std::filesystem::path&) { return false; }

bool AtomicFile::CreateNamed() {
  const std::filesystem::path folder = FolderOf(destination_);
  const std::string name = PathToUtf8(destination_.filename());
  const long pid = static_cast<long>(::GetCurrentProcessId());
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path candidate;
  for (int attempt = 0; attempt < kAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string token = temporary_name::Token(name, pid, RandomWord());
    // The limit counts UTF-16 units here.
    bool shortForm = !temporary_name::FitsBeside(destination_.filename().native().size(), token);
    for (;;) {
      candidate = folder / Utf8ToPath(TemporaryName(name, token, shortForm));
      // Readable and removable by others (the clean-up of a later writer
      // checks whether we are alive first), never written by them.
      handle = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE || !NameTooLong(::GetLastError()) || shortForm) break;
      shortForm = true;  // a name near the file system's limit has no room for the suffix
    }
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Fail();
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return Fail("no free temporary name");

  // A second handle keeps the file in sight once the stream is closed.
  HANDLE second = INVALID_HANDLE_VALUE;
  const HANDLE self = ::GetCurrentProcess();
  if (::DuplicateHandle(self, handle, self, &second, 0, FALSE, DUPLICATE_SAME_ACCESS))
    lockFd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(second), _O_BINARY);
  const int fd = lockFd_ >= 0 ? ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY) : -1;
  file_ = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
  if (!file_) {
    if (fd >= 0) ::_close(fd);
    else ::CloseHandle(handle);
    if (lockFd_ >= 0) ::_close(lockFd_);
    else if (second != INVALID_HANDLE_VALUE) ::CloseHandle(second);
    lockFd_ = -1;
    ::DeleteFileW(candidate.c_str());
    return Fail("cannot open " + PathToUtf8(candidate));
  }
  // The buffer is handed over, kept until the stream is closed.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  temporary_ = std::move(candidate);
  size_ = 0;
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!file_) return false;
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) return Fail(std::strerror(errno));
  size_ += size;
  return true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!file_) return false;
  if (::_fseeki64(file_, static_cast<long long>(offset), SEEK_SET) != 0) return Fail(std::strerror(errno));
  const bool written = size == 0 || std::fwrite(data, 1, size, file_) == size;
  if (!written) return Fail(std::strerror(errno));
  if (::_fseeki64(file_, 0, SEEK_END) != 0) return Fail(std::strerror(errno));
  if (offset + size > size_) size_ = offset + size;
  return true;
}

// The whole file on its way to the disk; the stream is closed, the second
// handle stays with lockFd_.
bool AtomicFile::Finish(bool syncToDisk) {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0;
  if (!ok) Fail(std::strerror(errno));
  if (ok && syncToDisk && !::FlushFileBuffers(HandleOf(::_fileno(file_)))) ok = Fail();
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (ok && closed != 0) ok = Fail(std::strerror(errno));
  return ok;
}

bool AtomicFile::NameTemporary() { return !temporary_.empty(); }

bool AtomicFile::Commit(bool syncToDisk) {
  if (!file_) return false;
  if (!Finish(syncToDisk)) {
    Abandon();
    return false;
  }
  Close();  // nothing of ours may hold the file while it is moved
  // An existing destination is replaced in one step that keeps its
  // attributes; a new one (or a destination that vanished meanwhile) gets
  // the file by a move.
  bool moved = ::GetFileAttributesW(destination_.c_str()) != INVALID_FILE_ATTRIBUTES &&
               ::ReplaceFileW(destination_.c_str(), temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr);
  if (!moved)
    moved = ::MoveFileExW(temporary_.c_str(), destination_.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!moved) {
    Fail();
    ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

bool AtomicFile::CommitAsNew(bool syncToDisk) {
  if (!file_) return false;
  if (!Finish(syncToDisk) || !PublishAsNew()) {
    Abandon();
    return false;
  }
  return true;
}

// The temporary under the destination's name, or a fresh one beside it;
// never over an existing file.
bool AtomicFile::PublishAsNew() {
  const std::string name = PathToUtf8(destination_.filename());
  const std::filesystem::path folder = FolderOf(destination_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path candidate =
        attempt == 0 ? destination_ : folder / Utf8ToPath(FreshVariant(name, RandomWord()));
    if (::MoveFileExW(temporary_.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH)) {
      temporary_.clear();
      destination_ = candidate;
      published_ = true;
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return Fail();
  }
  return Fail("no free name beside " + PathToUtf8(destination_));
}

std::FILE* AtomicFile::ReadBack() {
  if (!file_) return nullptr;
  // The writing stream goes; the file stays open on lockFd_, whose handle
  // reads too.
  if (!Finish(false)) {
    Abandon();
    return nullptr;
  }
  const int fd = ::_dup(lockFd_);
  std::FILE* in = fd >= 0 ? ::_fdopen(fd, "rb") : nullptr;
  if (!in) {
    Fail(std::strerror(errno));
    if (fd >= 0) ::_close(fd);
    Abandon();
    return nullptr;
  }
  if (::_fseeki64(in, 0, SEEK_SET) != 0) {
    Fail(std::strerror(errno));
    std::fclose(in);
    Abandon();
    return nullptr;
  }
  return in;
}

void AtomicFile::Close() {
  if (lockFd_ >= 0) ::_close(lockFd_);
  lockFd_ = -1;
}

void AtomicFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // Only names that still hold our file go: another writer may have put its
  // own file there since. Told while our handle is open, removed once it is
  // closed.
  const bool removePublished = published_ && NamesFile(destination_, lockFd_);
  const bool removeTemporary = !temporary_.empty() && NamesFile(temporary_, lockFd_);
  Close();
  if (removePublished) ::DeleteFileW(destination_.c_str());
  if (removeTemporary) ::DeleteFileW(temporary_.c_str());
  published_ = false;
  temporary_.clear();
}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  AtomicFile probe(folder / ".titlesmith-write-probe", /*asNew=*/true);
  return probe.Open();  // the probe's file goes with it
}

}  // namespace ts
