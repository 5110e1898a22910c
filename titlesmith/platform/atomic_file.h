#pragma once
// Every file the program writes reaches its name whole: it is written under a
// temporary name in the destination's own folder and moved over the
// destination only once it is complete. Until then an existing file of that
// name stays as it was; a file abandoned half-way is removed. Plain C++ on
// stdio, no Qt.
//
// A destination that is a symbolic link is not replaced by a plain file: the
// file the link points to is the one written (the temporary lies beside
// it). An existing file keeps its permission bits, and its owner and group
// where the system lets the writer set them; a file the writer may not
// write is left alone (Open fails) even when its folder could take a new
// one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace ts {

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path destination);
  ~AtomicFile();  // removes the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates a new temporary file beside the destination (never an existing
  // one). False when the folder cannot be written.
  bool Open();
  bool Write(const void* data, std::size_t size);
  // Writes at an absolute offset, then carries on writing at the end.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  std::uint64_t Size() const { return size_; }
  // Flushes, syncs with syncToDisk, and renames the file over the destination.
  bool Commit(bool syncToDisk = true);
  // Removes the temporary file; the destination is left as it was.
  void Abandon();

  const std::filesystem::path& Destination() const { return destination_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  bool IsOpen() const { return file_ != nullptr; }
  // Why the last operation failed (the system's text), empty otherwise.
  const std::string& Error() const { return error_; }

 private:
  bool Fail();
  bool MayReplace();
  void KeepOwnerAndMode(int fd) const;
  std::filesystem::path destination_;  // where links lead: the file that is replaced
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  bool committed_ = false;
  std::string error_;
};

}  // namespace ts
