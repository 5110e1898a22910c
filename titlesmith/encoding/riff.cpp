/*
 * Finds the format and the audio of a RIFF WAVE recording, and writes RIFF files whose sizes are
 * filled in once they are known. Reading from a path, an open file or memory ends in one walk,
 * Read, which sees only a Source and reports through WaveInfo. Writing needs Open first, then
 * chunks begun and ended in nested order, with their header offsets on the stack open_. Commit,
 * CommitAsNew and ReadBack each run Finish, which closes what is still open and patches the outer
 * size.
 */
#include "encoding/riff.h"

#include "platform/file_open.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_open.h"
#include "version_text.h"

namespace ts::riff {

namespace {

// Where the bytes of a recording come from: a file or memory. Reads at an
// offset; returns the bytes it could read.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) = 0;
  virtual std::uint64_t Length() = 0;
};

// Borrows the open file: closing it stays with the caller.
class FileSource final : public Source {
 public:
  explicit FileSource(std::FILE* f) : f_(f) {}
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) override {
    // Each read seeks first, so the position Length leaves at the end of the file does no harm. A
    // failed seek counts as zero bytes read.
    if (::fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(into, 1, size, f_);
  }
  std::uint64_t Length() override {
    if (::fseeko(f_, 0, SEEK_END) != 0) return 0;
    const off_t end = ::ftello(f_);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }

 private:
  std::FILE* f_;
};

// Holds a view only, so the bytes must outlive the source.
class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) override {
    // Comes before the subtraction below, which would wrap for an offset past the end.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }
  std::uint64_t Length() override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

std::uint32_t U32(const unsigned char* p) {
  // Built byte by byte, so neither the host's byte order nor alignment matters: 10 27 00 00 gives
  // 0x2710, or 10000.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool Is(const unsigned char* p, std::string_view id) { return std::memcmp(p, id.data(), 4) == 0; }

// True when the bytes from at to the end of the file are whole chunks (an id
// of four printable characters and a size that fits in the file), or a few
// zero bytes of padding, or nothing.
bool OnlyChunksFrom(Source& in, std::uint64_t at, std::uint64_t length) {
  unsigned char head[8];
  while (at < length) {
    const std::uint64_t left = length - at;
    const std::size_t got = in.ReadAt(at, head, static_cast<std::size_t>(std::min<std::uint64_t>(8, left)));
    if (got != std::min<std::uint64_t>(8, left)) return false;
    // Fewer than 8 bytes cannot hold a chunk header, so they pass only as zero padding.
    if (left < 8) return std::all_of(head, head + got, [](unsigned char c) { return c == 0; });
    if (!std::all_of(head, head + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; })) return false;
    const std::uint64_t size = U32(head + 4);
    // At least 8 bytes are left here, so the subtraction cannot wrap.
    if (size > left - 8) return false;
    at += 8 + size + (size & 1u);  // the pad byte of the file's last chunk may be missing
  }
  return true;
}

// A chunk id for a message: its four bytes, each one that is not printable
// ASCII as \xNN.
std::string IdText(const unsigned char* p) {
  std::string out = "\"";
  for (int i = 0; i < 4; ++i) {
    // Quotes and backslashes are escaped too, which keeps the quoted result unambiguous.
    if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '"' && p[i] != '\\') {
      out += static_cast<char>(p[i]);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", p[i]);
      out += hex;
    }
  }
  return out + "\"";
}

// Lets each failing branch record its reason and return in one statement; fields filled earlier
// stay in info.
WaveStatus Stop(WaveInfo& info, WaveStatus status, std::string problem) {
  info.problem = std::move(problem);
  return status;
}

WaveStatus Read(Source& in, WaveInfo& info) {
  // Clears what an earlier reading left in a reused info.
  info = WaveInfo{};
  const std::uint64_t length = in.Length();
  info.fileLength = length;
  unsigned char head[12];
  if (in.ReadAt(0, head, 12) != 12)
    return Stop(info, WaveStatus::NotRiffWave,
                "not a RIFF WAVE file: " + std::to_string(length) + " bytes, shorter than a RIFF header");
  if (!Is(head, "RIFF"))
    return Stop(info, WaveStatus::NotRiffWave, "not a RIFF WAVE file: it begins with " + IdText(head));
  if (!Is(head + 8, "WAVE"))
    return Stop(info, WaveStatus::NotRiffWave, "not a RIFF WAVE file: its form type is " + IdText(head + 8));

  // The size in the RIFF header is not consulted; the limits below come from the file's real
  // length.
  unsigned char chunk[8];
  if (in.ReadAt(12, chunk, 8) != 8)
    return Stop(info, WaveStatus::NoFmtFirst, "the file ends before its first chunk (\"fmt \")");
  if (!Is(chunk, "fmt "))
    return Stop(info, WaveStatus::NoFmtFirst, "the first chunk is " + IdText(chunk) + ", not \"fmt \"");
  const std::uint32_t fmtSize = U32(chunk + 4);
  // Checked before the buffer is allocated, so a corrupt size cannot ask for gigabytes.
  if (fmtSize > kMaxFmtSize)
    return Stop(info, WaveStatus::NoFmtFirst,
                "the \"fmt \" chunk claims " + std::to_string(fmtSize) + " bytes, more than a format takes");
  // 20 is the 12-byte RIFF header plus the 8-byte header of this chunk.
  if (20 + std::uint64_t{fmtSize} > length)
    return Stop(info, WaveStatus::NoFmtFirst,
                "the \"fmt \" chunk claims " + std::to_string(fmtSize) + " bytes, but the file ends after " +
                    std::to_string(length > 20 ? length - 20 : 0));
  // A plain 16-byte PCM format thus becomes 18 bytes, with a cbSize of zero.
  info.header.assign(std::max<std::uint32_t>(fmtSize, sizeof(WaveFormatEx)), '\0');
  if (in.ReadAt(20, info.header.data(), fmtSize) != fmtSize)
    return Stop(info, WaveStatus::NoFmtFirst, "the \"fmt \" chunk cannot be read");
  info.format = WaveFormatFromBytes(info.header);

  // The sub-chunks after "fmt " in file order; each step moves on by at least
  // its 8-byte header, so the walk ends at the end of the file.
  std::uint64_t at = 20 + std::uint64_t{fmtSize} + (fmtSize & 1u);
  while (at + 8 <= length) {
    if (in.ReadAt(at, chunk, 8) != 8) break;
    const std::uint32_t size = U32(chunk + 4);
    if (Is(chunk, "data")) {
      info.dataOffset = at + 8;
      info.dataSize = size;
      const std::uint64_t held = length - info.dataOffset;
      // The declared size is unusable here, so the rest of the file is taken as audio.
      if (size == 0 || size > held) {
        // A block align of 0 in a broken header would otherwise divide by zero. With 1003 bytes
        // held and a block align of 4, 1000 bytes are audio.
        const std::uint64_t frame = std::max<std::uint64_t>(info.format.nBlockAlign, 1);
        info.dataAvailable = held - held % frame;
        info.dataIsAll = true;  // the bytes of a torn last frame are no audio
      } else {
        info.dataAvailable = size;
        // The check starts after the pad byte: a declared size of 1001 puts it 1002 bytes past
        // dataOffset.
        info.dataIsAll = OnlyChunksFrom(in, info.dataOffset + size + (size & 1u), length);
      }
      return WaveStatus::Ok;
    }
    // Added in 64 bits, so a size near 4 GiB cannot wrap and send the walk backwards.
    at += 8 + std::uint64_t{size} + (size & 1u);
  }
  return Stop(info, WaveStatus::NoData, "no \"data\" chunk follows \"fmt \"");
}

void PutU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Guards the four-byte copies of ids, which would read past a shorter text.
bool IsFourCC(std::string_view id) { return id.size() == 4; }

}  // namespace

std::string WaveStatusText(WaveStatus status, const WaveInfo& info) {
  switch (status) {
    case WaveStatus::Ok: return {};
    case WaveStatus::CannotOpen: return "録音ファイルを開けません";
    case WaveStatus::NotRiffWave:
      // The length tells an empty file from one with foreign content, as both carry the same
      // status.
      return info.fileLength == 0 ? "空のファイルです (0 バイト)" : "WAVE ファイルではありません";
    case WaveStatus::NoFmtFirst: return "WAVE ファイルの形式 (fmt チャンク) が読めません";
    case WaveStatus::NoData: return "WAVE ファイルに音声 (data チャンク) がありません";
  }
  return {};
}

WaveStatus ReadWaveInfo(std::FILE* in, WaveInfo& info) {
  // A null file is how the path overload passes on a failed open, so both give the same status.
  if (!in) {
    info = WaveInfo{};
    return Stop(info, WaveStatus::CannotOpen, "the file cannot be opened");
  }
  FileSource source(in);
  return Read(source, info);
}

WaveStatus ReadWaveInfo(const std::filesystem::path& file, WaveInfo& info) {
  std::FILE* f = OpenFile(file, "rb");
  const WaveStatus status = ReadWaveInfo(f, info);
  if (f) std::fclose(f);
  return status;
}

WaveStatus ReadWaveInfo(std::string_view bytes, WaveInfo& info) {
  MemorySource source(bytes);
  return Read(source, info);
}

bool RiffWriter::Open(std::string_view formType) {
  if (!IsFourCC(formType) || !file_.Open()) return false;
  open_.clear();
  unsigned char head[12];
  std::memcpy(head, "RIFF", 4);
  // Placeholder that Finish overwrites at offset 4. The RIFF header is not on open_, so EndChunk
  // never closes it.
  PutU32(head + 4, 0);
  std::memcpy(head + 8, formType.data(), 4);
  return file_.Write(head, sizeof head);
}

bool RiffWriter::BeginChunk(std::string_view id) {
  if (!IsFourCC(id) || !file_.IsOpen()) return false;
  // The size before writing is the offset of the header about to be written, which EndChunk needs
  // to find the size field.
  open_.push_back(file_.Size());
  unsigned char head[8];
  std::memcpy(head, id.data(), 4);
  PutU32(head + 4, 0);
  return file_.Write(head, sizeof head);
}

bool RiffWriter::BeginList(std::string_view listType) {
  // The list type is written as chunk data, so its four bytes count in the size of the "LIST".
  return IsFourCC(listType) && BeginChunk("LIST") && file_.Write(listType.data(), 4);
}

bool RiffWriter::Write(const void* data, std::size_t size) { return file_.Write(data, size); }

bool RiffWriter::WriteU32At(std::uint64_t offset, std::uint64_t value) {
  if (value > 0xFFFFFFFFu) return false;  // a RIFF size has 32 bits
  unsigned char bytes[4];
  PutU32(bytes, static_cast<std::uint32_t>(value));
  return file_.WriteAt(offset, bytes, 4);
}

bool RiffWriter::EndChunk() {
  if (open_.empty()) return false;
  const std::uint64_t header = open_.back();
  open_.pop_back();
  // The 8 header bytes are not counted. Five data bytes after a header at offset 100 make the file
  // 113 long, so the size is 5, and the pad then brings the file to 114.
  const std::uint64_t size = file_.Size() - header - 8;
  // The size of an enclosing chunk counts the pad bytes inside it: the pad
  // goes on before the sizes of outer chunks are worked out.
  if (!WriteU32At(header + 4, size)) return false;
  if (size & 1u) {
    const unsigned char pad = 0;
    if (!file_.Write(&pad, 1)) return false;
  }
  return true;
}

bool RiffWriter::WriteChunk(std::string_view id, std::string_view data) {
  return BeginChunk(id) && Write(data) && EndChunk();
}

// Ends every chunk still open and writes the "RIFF" size.
bool RiffWriter::Finish() {
  if (!file_.IsOpen()) return false;
  // Innermost first, because the size of an outer chunk is taken from the file's length after the
  // inner ones are padded.
  while (!open_.empty())
    if (!EndChunk()) return false;
  // The id and the size field themselves are not counted: a file of 100 bytes stores 92.
  return WriteU32At(4, file_.Size() - 8);
}

// The file is put in place only when every size was written; otherwise the destination is not
// touched.
bool RiffWriter::Commit(bool syncToDisk) { return Finish() && file_.Commit(syncToDisk); }

bool RiffWriter::CommitAsNew(bool syncToDisk) { return Finish() && file_.CommitAsNew(syncToDisk); }

std::FILE* RiffWriter::ReadBack() {
  if (Finish()) return file_.ReadBack();
  // With sizes unfinished the temporary file is of no use, so it is given up at once.
  file_.Abandon();
  return nullptr;
}

std::vector<InfoItem> TrackInfo(std::string_view title, std::string_view performer) {
  return {{"INAM", std::string(title)}, {"IART", std::string(performer)}, {"ISFT", std::string(kProgramText)}};
}

bool WriteInfoList(RiffWriter& writer, const std::vector<InfoItem>& items) {
  if (!writer.BeginList("INFO")) return false;
  for (const InfoItem& item : items) {
    // The zero byte is part of the chunk's size: the text "abc" gives 4 and no pad, "ab" gives 3
    // and one pad byte more.
    if (!writer.BeginChunk(item.id) || !writer.Write(item.text) || !writer.Write("\0", 1) || !writer.EndChunk())
      return false;
  }
  return writer.EndChunk();
}

}  // namespace ts::riff
