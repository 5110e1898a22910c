#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/no_replace_rename.h"
#include "platform/temporary_name.h"

namespace ts {

namespace {

using temporary_name::FolderOf;
using temporary_name::FollowLinks;
using temporary_name::FreshVariant;
using temporary_name::IsFreshVariant;
using temporary_name::kAttempts;
using temporary_name::kBufferSize;
using temporary_name::RandomWord;
using temporary_name::TemporaryName;
using temporary_name::WriterOf;

std::atomic<bool> g_allowUnnamed{true};

bool WriterAlive(long pid) {
  if (pid <= 0) return true;  // not a process: leave it alone
  if (pid == static_cast<long>(::getpid())) return true;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno != ESRCH;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether path still names the file open on fd.
bool NamesFile(const std::filesystem::path& path, int fd) {
  struct stat byName {}, byFd {};
  return fd >= 0 && ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && SameFile(byName, byFd);
}

bool UnnamedFilesPossible() {
  // Naming an unnamed file goes through its /proc/self/fd entry.
  static const bool possible = ::access("/proc/self/fd", X_OK) == 0;
  return possible;
}

// A new temporary name of ours for destination, made by make (an open or a
// link that refuses an existing name; a negative result is a failure with
// errno set), fresh names tried while one is taken. Empty, with errno set,
// when none could be made.
std::filesystem::path MakeTemporaryName(const std::filesystem::path& destination,
                                        const std::function<int(const char*)>& make) {
  const std::filesystem::path folder = FolderOf(destination);
  const std::string name = destination.filename().native();
  const long pid = static_cast<long>(::getpid());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string token = temporary_name::Token(name, pid, RandomWord());
    std::filesystem::path candidate =
        folder / TemporaryName(name, token, !temporary_name::FitsBeside(name.size(), token));
    int made = make(candidate.c_str());
    if (made < 0 && errno == ENAMETOOLONG) {
      // A name near the file system's limit has no room for the suffix.
      candidate = folder / TemporaryName(name, token, true);
      made = make(candidate.c_str());
    }
    if (made >= 0) return candidate;
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// Errors of link() that say the file system has no hard links.
bool NoHardLinks(int code) { return code == EPERM || code == EOPNOTSUPP || code == EMLINK || code == ENOSYS; }

}  // namespace

void AtomicFile::AllowUnnamedFiles(bool allowed) { g_allowUnnamed = allowed; }

AtomicFile::AtomicFile(std::filesystem::path destination, bool asNew)
    : destination_(FollowLinks(std::move(destination))), asNew_(asNew) {}

// An existing destination the writer has no right to write (by its bits,
// its access list or a read-only mount) is not replaced, although the
// rename into its folder would succeed.
bool AtomicFile::MayReplace() {
  if (asNew_) return true;
  struct stat st;
  if (::stat(destination_.c_str(), &st) != 0) return true;  // a new file
  if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return Fail();
}

// The new file takes the place of the old one: same permission bits, same
// owner and group where the system allows it (a user may give a file to one
// of their own groups; only the superuser may give it to another user).
void AtomicFile::KeepOwnerAndMode(int fd) const {
  if (asNew_) return;
  struct stat st;
  if (::stat(destination_.c_str(), &st) != 0) return;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // The group stays the writer's; the bits below still apply.
    }
  }
  ::fchmod(fd, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail() { return Fail(std::strerror(errno)); }

bool AtomicFile::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// The temporaries of ours for this destination whose writer is gone: no
// process of that number, and nobody holds the file's lock. A temporary that
// CommitAsNew also gave a public name (a hard link: the same file) takes that
// name with it.
void AtomicFile::ClearLeftovers() const {
  const std::filesystem::path folder = FolderOf(destination_);
  const std::string name = destination_.filename().native();
  std::vector<std::string> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().filename().native());

  std::vector<struct stat> cleared;
  for (const std::string& entry : entries) {
    const std::optional<long> writer = WriterOf(entry, name);
    if (!writer || WriterAlive(*writer)) continue;
    const std::filesystem::path path = folder / entry;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {}, again {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &again) == 0 && SameFile(st, again) && ::unlink(path.c_str()) == 0 && st.st_nlink > 1)
      cleared.push_back(st);
    ::close(fd);
  }
  if (cleared.empty()) return;
  for (const std::string& entry : entries) {
    if (entry != name && !IsFreshVariant(entry, name)) continue;
    const std::filesystem::path path = folder / entry;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (std::any_of(cleared.begin(), cleared.end(), [&](const struct stat& c) { return SameFile(c, st); }))
      ::unlink(path.c_str());
  }
}

bool AtomicFile::Open() {
  Abandon();
  error_.clear();
  if (!MayReplace()) return false;
  ClearLeftovers();
  if (g_allowUnnamed && CreateUnnamed(FolderOf(destination_))) return true;
  return CreateNamed();
}

namespace {

// Takes a new file's descriptor: the writer's lock, a second descriptor that
// keeps it after the stream is closed, and the stream buffered in buffer
// (kBufferSize bytes, kept until the stream is closed).
std::FILE* Adopt(int fd, int& lockFd, std::unique_ptr<char[]>& buffer) {
  ::flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else has it
  lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = lockFd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    const int saved = errno;
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  // The buffer is handed over: given none, glibc keeps its own of a block's
  // size whatever size is asked for.
  if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::setvbuf(file, buffer.get(), _IOFBF, kBufferSize);
  return file;
}

}  // namespace

bool AtomicFile::CreateUnnamed(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  if (!UnnamedFilesPossible()) return false;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return false;  // not offered here: a named temporary instead
  KeepOwnerAndMode(fd);
  file_ = Adopt(fd, lockFd_, buffer_);
  if (!file_) return false;
  size_ = 0;
  return true;
#else
  (void)folder;
  return false;
#endif
}

bool AtomicFile::CreateNamed() {
  int fd = -1;
  std::filesystem::path candidate = MakeTemporaryName(destination_, [&fd](const char* path) {
    fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd;
  });
  if (candidate.empty()) return errno == EEXIST ? Fail("no free temporary name") : Fail();
  KeepOwnerAndMode(fd);
  file_ = Adopt(fd, lockFd_, buffer_);
  if (!file_) {
    const int saved = errno;
    ::unlink(candidate.c_str());
    errno = saved;
    return Fail();
  }
  temporary_ = std::move(candidate);
  size_ = 0;
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!file_) return false;
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) return Fail();
  size_ += size;
  return true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!file_) return false;
  if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return Fail();
  const bool written = size == 0 || std::fwrite(data, 1, size, file_) == size;
  if (!written) return Fail();
  if (::fseeko(file_, 0, SEEK_END) != 0) return Fail();
  if (offset + size > size_) size_ = offset + size;
  return true;
}

// The whole file on its way to the disk; the stream is closed, the lock
// stays with lockFd_.
bool AtomicFile::Finish(bool syncToDisk) {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && (!syncToDisk || ::fsync(::fileno(file_)) == 0);
  if (!ok) Fail();
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (ok && closed != 0) ok = Fail();
  return ok;
}

// An unnamed file gets a temporary name of ours, so that a process killed
// from here on leaves a file the next writer knows.
bool AtomicFile::NameTemporary() {
  if (!temporary_.empty()) return true;
  const std::string byFd = "/proc/self/fd/" + std::to_string(lockFd_);
  std::filesystem::path candidate = MakeTemporaryName(destination_, [&byFd](const char* path) {
    return ::linkat(AT_FDCWD, byFd.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  });
  if (candidate.empty()) return errno == EEXIST ? Fail("no free temporary name") : Fail();
  temporary_ = std::move(candidate);
  return true;
}

bool AtomicFile::Commit(bool syncToDisk) {
  if (!file_) return false;
  if (!Finish(syncToDisk)) {
    Abandon();
    return false;
  }
  if (temporary_.empty()) {
    // Unnamed: straight to the destination when no file has its name.
    const std::string byFd = "/proc/self/fd/" + std::to_string(lockFd_);
    if (::linkat(AT_FDCWD, byFd.c_str(), AT_FDCWD, destination_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      Close();
      return true;
    }
    if (errno != EEXIST || !NameTemporary()) {
      if (error_.empty()) Fail();
      Abandon();
      return false;
    }
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    Fail();
    Abandon();
    return false;
  }
  temporary_.clear();
  Close();
  return true;
}

bool AtomicFile::CommitAsNew(bool syncToDisk) {
  if (!file_) return false;
  if (!Finish(syncToDisk) || !NameTemporary() || !PublishAsNew()) {
    Abandon();
    return false;
  }
  return true;
}

// The temporary's file under the destination's name, or a fresh one beside
// it; the temporary name stays as a second name of the same file (the proof
// that the file is ours) where the file system has hard links.
bool AtomicFile::PublishAsNew() {
  const std::string name = destination_.filename().native();
  const std::filesystem::path folder = FolderOf(destination_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path candidate =
        attempt == 0 ? destination_ : folder / FreshVariant(name, RandomWord());
    if (::link(temporary_.c_str(), candidate.c_str()) == 0) {
      destination_ = candidate;
      published_ = true;
      return true;
    }
    if (errno == EEXIST) continue;
    if (!NoHardLinks(errno)) return Fail();
    std::string why;
    if (RenameNoReplace(temporary_, candidate, &why)) {
      temporary_.clear();
      destination_ = candidate;
      published_ = true;
      return true;
    }
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) return Fail(why);
  }
  return Fail("no free name beside " + destination_.native());
}

std::FILE* AtomicFile::ReadBack() {
  if (!file_) return nullptr;
  // The writing stream goes; the file stays open on lockFd_, which was
  // opened for reading too.
  if (!Finish(false)) {
    Abandon();
    return nullptr;
  }
  const int fd = ::fcntl(lockFd_, F_DUPFD_CLOEXEC, 0);
  std::FILE* in = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!in) {
    Fail();
    if (fd >= 0) ::close(fd);
    Abandon();
    return nullptr;
  }
  if (::fseeko(in, 0, SEEK_SET) != 0) {
    Fail();
    std::fclose(in);
    Abandon();
    return nullptr;
  }
  return in;
}

void AtomicFile::Close() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

void AtomicFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // Only names that still hold our file go: another writer may have put its
  // own file there since.
  if (published_ && NamesFile(destination_, lockFd_)) ::unlink(destination_.c_str());
  published_ = false;
  if (!temporary_.empty() && NamesFile(temporary_, lockFd_)) ::unlink(temporary_.c_str());
  temporary_.clear();
  Close();
}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  // An unnamed file, where the file system makes them, is the whole test and
  // leaves nothing behind: the program's start asks this twice, and a
  // writer's probe would list the folder and set up its buffer each time.
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Refused for what the folder is (no such folder, no right to write, a
  // read-only mount): no other way would make a file there either.
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EPERM || errno == EROFS) return false;
#endif
  AtomicFile probe(folder / ".titlesmith-write-probe", /*asNew=*/true);
  return probe.Open();  // the probe's file goes with it
}

}  // namespace ts
