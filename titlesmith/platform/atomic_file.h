#pragma once
// Every file the program writes reaches its name whole: it is written beside
// the destination, in the destination's own folder, and put in place only
// once it is complete. Until then an existing file of that name stays as it
// was; a file abandoned half-way is removed. Plain C++ on POSIX, no Qt.
//
// Where the file system offers it, the file is written unnamed (O_TMPFILE):
// a process killed while writing leaves nothing at all. Elsewhere, and for
// the moment between naming the finished file and moving it over the
// destination, the file has a temporary name of ours,
//   DESTINATION.<pid>-<random>-<check>.part
// (or .<pid>-<random>-<check>.part where the destination's name leaves no
// room), whose check ties it to the destination's name, and the writer holds
// a lock on it. Every Open clears the temporaries of ours for its destination
// whose writer has died (no such process, lock free); nothing else is ever
// removed.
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
#include <memory>
#include <string>

namespace ts {

class AtomicFile {
 public:
  // asNew: the file is to be finished by CommitAsNew and replaces nothing, so
  // a file already under the destination's name is neither asked for the
  // right to write it nor copied for its owner and mode.
  explicit AtomicFile(std::filesystem::path destination, bool asNew = false);
  ~AtomicFile();  // Abandon
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Clears the leftovers of killed writers of this destination, then creates
  // a new file beside the destination (never an existing one). False when
  // the folder cannot be written.
  bool Open();
  bool Write(const void* data, std::size_t size);
  // Writes at an absolute offset, then carries on writing at the end.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  std::uint64_t Size() const { return size_; }
  // Flushes, syncs with syncToDisk, and moves the file over the destination.
  bool Commit(bool syncToDisk = true);
  // For a temporary the program reads back itself: the finished file gets
  // the destination's name when no file has it, else a fresh name beside it
  // (STEM.<random>.EXT); it never replaces a file. Destination() then names
  // it. The file stays ours: Abandon (or the destructor) removes it again,
  // but only while that name still holds our file, and the next Open of the
  // same destination clears it when its writer was killed.
  bool CommitAsNew(bool syncToDisk = true);
  // For a temporary the program reads back itself and never names (the
  // resampled copy of a recording): ends the writing and gives a stream that
  // reads the file from its first byte; the caller closes it. The file stays
  // unnamed (or under its temporary name), so a process killed while it
  // reads leaves nothing beyond what Open clears, and goes with this object
  // (Abandon or the destructor). Nullptr, with Error(), when it cannot.
  std::FILE* ReadBack();
  // Removes what this object wrote and still owns: the unfinished file, or
  // the file of CommitAsNew. A file moved over the destination by Commit
  // stays; so does an existing file of the destination's name.
  void Abandon();

  const std::filesystem::path& Destination() const { return destination_; }
  // The temporary name, empty while the file is unnamed.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  bool IsOpen() const { return file_ != nullptr; }
  // Why the last operation failed (the system's text), empty otherwise.
  const std::string& Error() const { return error_; }

  // Clears the temporaries of ours for the destination whose writer has
  // died, as Open does first; nothing else is touched. An undo calls it for
  // the files a killed run was writing.
  void ClearLeftovers() const;

  // For tests: whether Open may write unnamed files where the file system
  // offers them (on by default). Off, every file gets a temporary name.
  static void AllowUnnamedFiles(bool allowed);

 private:
  bool Fail();
  bool Fail(const std::string& why);
  bool CreateUnnamed(const std::filesystem::path& folder);
  bool CreateNamed();
  bool Finish(bool syncToDisk);
  bool NameTemporary();
  bool PublishAsNew();
  void Close();
  bool MayReplace();
  void KeepOwnerAndMode(int fd) const;

  std::filesystem::path destination_;  // where links lead: the file that is replaced
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // file_'s buffer: outlives the stream
  int lockFd_ = -1;  // the file's own descriptor; holds the writer's lock
  std::uint64_t size_ = 0;
  bool asNew_ = false;
  bool published_ = false;  // CommitAsNew put the file at destination_
  std::string error_;
};

// Whether a new file can be made in folder: tried with a file that is never
// finished, not guessed from the permission bits (a read-only mount or
// another user's folder refuse where the bits may say yes).
bool FolderTakesNewFiles(const std::filesystem::path& folder);

}  // namespace ts
