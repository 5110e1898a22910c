#pragma once
// RIFF files as both encoders read and write them: the recordings' RIFF WAVE
// structure ("fmt " first, then the walk to "data"), and one writer for the
// "RMP3" files and the resampled ".tmp.wav" alike. Plain C++, no Qt.
//
// Every chunk is a four-character id, a little-endian 32-bit size that counts
// the chunk's data without its pad byte, the data, and one zero pad byte when
// the size is odd; the size of an enclosing "RIFF" or "LIST" counts the pad
// bytes of the chunks inside it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/output_format.h"
#include "platform/atomic_file.h"

namespace ts::riff {

// ---- reading a recording ----------------------------------------------------

enum class WaveStatus {
  Ok,
  CannotOpen,   // the file cannot be opened or read
  NotRiffWave,  // the outer chunk is not "RIFF" of form type "WAVE"
  NoFmtFirst,   // the first sub-chunk is not "fmt " (or it is cut short or absurdly large)
  NoData,       // no "data" chunk follows "fmt "
};

struct WaveInfo {
  // The whole "fmt " data, zero-filled to at least 18 bytes: the source
  // header handed to the codec.
  std::string header;
  WaveFormatEx format;  // the header's first 18 bytes
  // Set once the "data" chunk was found:
  std::uint64_t dataOffset = 0;     // file offset of its first byte
  std::uint32_t dataSize = 0;       // the size the chunk declares
  // The audio bytes to read from dataOffset. A recorder cut off before it
  // could write the size leaves 0 there, or a size running past the end of
  // the file, while the audio follows: then the audio runs to the end of the
  // file, in whole sample frames. Otherwise the declared size.
  std::uint64_t dataAvailable = 0;
  // True when the file holds no audio beyond those bytes: after the "data"
  // chunk come whole chunks to the end of the file, or nothing. False when
  // unknown bytes follow a declared size (a size written early by a recorder
  // that went on writing): the recording holds more than its size says.
  bool dataIsAll = false;
  // Why the reading stopped short, in words (English, for logs and the
  // command line); empty when it found "data".
  std::string problem;
  std::uint64_t fileLength = 0;  // the file's length in bytes, as read
};

// Why a recording could not be read, in the user's words (Japanese, UTF-8):
// an empty file, no WAVE file, no format or no audio; empty for Ok.
std::string WaveStatusText(WaveStatus status, const WaveInfo& info);

// The largest "fmt " chunk taken: an 18-byte header with the longest
// extension its 16-bit cbSize can announce.
inline constexpr std::uint32_t kMaxFmtSize = 18 + 0xFFFF;

// Reads the structure of a RIFF WAVE file up to its first "data" chunk. The
// fields are filled as far as the reading got (a file without "data" still
// has its header). Never reads more than the "fmt " data into memory.
WaveStatus ReadWaveInfo(std::FILE* in, WaveInfo& info);
WaveStatus ReadWaveInfo(const std::filesystem::path& file, WaveInfo& info);
// The same on a file's bytes in memory.
WaveStatus ReadWaveInfo(std::string_view bytes, WaveInfo& info);

// ---- writing ----------------------------------------------------------------

// Writes one RIFF file under a temporary name beside the destination and
// moves it over the destination at Commit; a writer destroyed or abandoned
// before that removes its temporary file and leaves the destination as it was.
class RiffWriter {
 public:
  // asNew: finished by CommitAsNew (see AtomicFile).
  explicit RiffWriter(std::filesystem::path destination, bool asNew = false) : file_(std::move(destination), asNew) {}

  // "RIFF", a size filled in at Commit, and the form type ("RMP3", "WAVE").
  bool Open(std::string_view formType);
  // A chunk header whose size is filled in at EndChunk. Chunks nest.
  bool BeginChunk(std::string_view id);
  // "LIST" with its list type ("INFO").
  bool BeginList(std::string_view listType);
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // The pad byte when the chunk's size is odd, and its size.
  bool EndChunk();
  // A whole chunk at once.
  bool WriteChunk(std::string_view id, std::string_view data);
  // Ends every chunk still open, writes the "RIFF" size and moves the file
  // into place (replacing a file of that name).
  bool Commit(bool syncToDisk = true);
  // The same, but the file never replaces one: it takes the destination's
  // name when free, else a fresh name beside it, and stays the writer's own
  // (AtomicFile::CommitAsNew): Abandon removes it again.
  bool CommitAsNew(bool syncToDisk = true);
  // Ends every chunk still open and writes the "RIFF" size, then gives the
  // file back for reading without ever naming it (AtomicFile::ReadBack): it
  // goes with the writer. Nullptr, with Error(), when it cannot.
  std::FILE* ReadBack();
  void Abandon() { file_.Abandon(); }

  // The file's name (after CommitAsNew, the name it got).
  const std::filesystem::path& Destination() const { return file_.Destination(); }
  const std::filesystem::path& TemporaryPath() const { return file_.TemporaryPath(); }
  // Bytes written so far (the file's length).
  std::uint64_t Size() const { return file_.Size(); }
  const std::string& Error() const { return file_.Error(); }

 private:
  bool WriteU32At(std::uint64_t offset, std::uint64_t value);
  bool Finish();
  AtomicFile file_;
  std::vector<std::uint64_t> open_;  // offsets of the open chunks' headers
};

// One item of the "INFO" list: its id and its text as stored (Shift-JIS),
// written with one zero byte after it.
struct InfoItem {
  std::string id;
  std::string text;
};

// "INAM" with the title, "IART" with the performer and "ISFT" with the
// program text, in this order: the tags of every MP3 file the program writes.
std::vector<InfoItem> TrackInfo(std::string_view title, std::string_view performer);

// The "LIST" chunk of type "INFO" holding the items in the order given.
bool WriteInfoList(RiffWriter& writer, const std::vector<InfoItem>& items);

}  // namespace ts::riff
