#pragma once
// The MP3 file both encoders write, in one of two forms:
//   - RIFF "RMP3": the stream in the "data" chunk, then the "LIST"/"INFO"
//     chunk with the INFO items (the program's own form, the default);
//   - a plain MP3 file as today's players and music libraries read it: an
//     ID3v2 tag, then the stream, whose first frame is the encoder's "Info"
//     frame (frame count, encoder delay and padding: players give back
//     exactly the recording's samples).
// The form is chosen here, once, under both encoders: each encoder hands its
// stream to this writer as it comes and the Info frame at the end. The file
// is written whole or not at all. Plain C++, no Qt.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/riff.h"
#include "platform/atomic_file.h"

namespace ts {

enum class Mp3Form {
  RiffRmp3,  // RIFF "RMP3" with INFO tags
  Id3Mp3,    // ID3v2 tag, Info frame, frames
  Stream,    // the bare frames, nothing else (the encoder component's plain MP3 setting)
};

class Mp3FileWriter {
 public:
  Mp3FileWriter(std::filesystem::path destination, Mp3Form form);

  Mp3Form Form() const { return form_; }
  // Starts the file under its temporary name: the RIFF header and the "data"
  // chunk's header, or the ID3v2 tag (id3Tag, written as it is; the other
  // forms ignore it).
  bool Open(std::string_view id3Tag = {});
  // Appends encoded stream bytes.
  bool Write(const void* data, std::size_t size);
  // Finishes the file and moves it into place. The RIFF form ends "data" and
  // writes the "INFO" list of info; the ID3 form writes infoFrame over the
  // stream's first frame, which the encoder left for it (a stream shorter
  // than the frame is refused); the bare stream takes neither.
  bool Commit(const std::vector<riff::InfoItem>& info, std::string_view infoFrame);
  // Removes what was written; the destination stays as it was.
  void Abandon();
  const std::string& Error() const;

 private:
  bool Failed(std::string why);

  Mp3Form form_;
  riff::RiffWriter riff_;
  AtomicFile plain_;
  std::uint64_t streamStart_ = 0;  // file offset of the stream's first byte (ID3 form)
  std::string error_;
};

}  // namespace ts
