#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ts {

namespace {
// Large writes: the encoders hand over a few kilobytes at a time.
constexpr std::size_t kBufferSize = 1 << 20;
}  // namespace

AtomicFile::AtomicFile(std::filesystem::path destination) : destination_(std::move(destination)) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail() {
  error_ = std::strerror(errno);
  return false;
}

bool AtomicFile::Open() {
  Abandon();
  committed_ = false;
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
