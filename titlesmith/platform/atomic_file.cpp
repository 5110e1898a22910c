#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ts {

namespace {
// Large writes: the encoders hand over a few kilobytes at a time.
constexpr std::size_t kBufferSize = 1 << 20;

// The file a chain of symbolic links ends at (a link to a link, a relative
// target read from the link's own folder). A path that is no link comes back
// as it is; so does a chain that loops or runs too long, and the write then
// fails or replaces the name as it would without links.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path destination) : destination_(FollowLinks(std::move(destination))) {}

// An existing destination the writer has no right to write (by its bits,
// its access list or a read-only mount) is not replaced, although the
// rename into its folder would succeed.
bool AtomicFile::MayReplace() {
  struct stat st;
  if (::stat(destination_.c_str(), &st) != 0) return true;  // a new file
  if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) == 0) return true;
  return Fail();
}

// The new file takes the place of the old one: same permission bits, same
// owner and group where the system allows it (a user may give a file to one
// of their own groups; only the superuser may give it to another user).
void AtomicFile::KeepOwnerAndMode(int fd) const {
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

bool AtomicFile::Fail() {
  error_ = std::strerror(errno);
  return false;
}

bool AtomicFile::Open() {
  Abandon();
  committed_ = false;
  if (!MayReplace()) return false;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08llx.part", static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    std::filesystem::path candidate = destination_;
    candidate += suffix;
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENAMETOOLONG) {
      // A name near the file system's limit has no room for the suffix: a
      // short hidden name in the same folder serves as well.
      candidate = destination_.parent_path() / ("." + std::string(suffix + 1));
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail();
    }
    KeepOwnerAndMode(fd);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      const int saved = errno;
      ::close(fd);
      ::unlink(candidate.c_str());
      errno = saved;
      return Fail();
    }
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
    temporary_ = std::move(candidate);
    size_ = 0;
    error_.clear();
    return true;
  }
  error_ = "no free temporary name";
  return false;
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

bool AtomicFile::Commit(bool syncToDisk) {
  if (!file_) return false;
  if (std::fflush(file_) != 0) return Fail();
  if (syncToDisk && ::fsync(::fileno(file_)) != 0) return Fail();
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) {
    Fail();
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    Fail();
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  committed_ = true;
  temporary_.clear();
  return true;
}

void AtomicFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace ts
