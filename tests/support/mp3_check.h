#pragma once
// Reading back what the encoders write: the RIFF "RMP3" layout taken apart
// chunk by chunk, and its MP3 stream decoded with mpg123 as a listener's
// player would.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ts::test {

struct Rmp3File {
  bool wellFormed = false;
  std::string problem;  // why not, when not
  std::string data;     // the "data" chunk: the MP3 stream
  std::vector<std::pair<std::string, std::string>> info;  // the INFO items in order, texts without their zero byte
};

// Checks every size and pad byte: "RIFF", the size of the rest, "RMP3",
// "data" first, then "LIST"/"INFO" whose sub-chunks end with a zero byte,
// and nothing after it.
Rmp3File ReadRmp3(const std::string& bytes);

struct Decoded {
  bool ok = false;
  std::string problem;
  unsigned rate = 0;
  int channels = 0;
  double seconds = 0;
  std::vector<short> left;  // the first channel's samples: as many as the decoded sample frames

  // The share (0 to 1) of the first channel's energy, in its middle part,
  // that lies at frequency hz.
  double ToneShare(double hz) const;
};

// What a music library reads of an MP3 file: read_id3.py beside this file,
// run on Debian's mutagen (/usr/bin/python3). Names as the script prints
// them ("version", "frames", "TIT2", "TPE1", "TSSE", "encoder", "rate",
// "channels"); a missing text frame has no entry. "error" holds the reader's
// complaint when it could not read the file.
std::map<std::string, std::string> ReadTagsWithMutagen(const std::filesystem::path& mp3File);

// Decodes an MP3 stream with mpg123 into a WAVE file in folder and reads it.
Decoded DecodeWithMpg123(const std::string& mp3, const std::filesystem::path& folder);
// The same for an MP3 file as it lies on disk.
Decoded DecodeFileWithMpg123(const std::filesystem::path& mp3File, const std::filesystem::path& folder);

}  // namespace ts::test
