#pragma once
// The MP3 library path's core: LAME (libmp3lame) loaded at run time, and one
// synchronous encode of a PCM WAVE recording into an MP3 file, with a
// progress callback and a stop flag. The encoder component runs it on its
// worker thread; titlesmith-cli runs it on its own threads. Plain C++, no Qt.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoding/mp3_file.h"
#include "encoding/output_format.h"
#include "encoding/riff.h"
#include "platform/lame_library.h"
#include "guide_reader/track_table.h"

namespace ts::mp3lib {

// LAME comes through the one run-time loader of the program.
inline constexpr const char* kDefaultLameFileName = lame::kDefaultFileName;
using LameLibrary = lame::Library;
using lame::RunningProgramFolder;

// The library by its default name, loaded on first use and kept for the
// program's life: for the tags of the codec path's plain MP3 files.
std::shared_ptr<const LameLibrary> SharedLameLibrary();

// RIFF "RMP3" ("data" with the stream, then "LIST"/"INFO"), the plain MP3
// file with ID3v2 tag and Info frame, or the bare stream.
using OutputForm = Mp3Form;

// The ID3v2 tag of the plain MP3 form, made by the library's own tag
// functions (ID3v2.3, texts in UTF-16): "TIT2" from the "INAM" item, "TPE1"
// from "IART", "TSSE" from "ISFT", and the night's frames given by their own
// names ("TALB", "TPE2", "TRCK", "TYER", "TDAT"), each Shift-JIS text
// turned into Unicode; other items are left out. Empty when the library is
// not loaded.
std::string Id3v2Tag(const LameLibrary& library, const std::vector<riff::InfoItem>& info);
// The same tag from items whose texts are UTF-8: a text typed by the user
// is kept whole, whatever Shift-JIS can hold.
std::string Id3v2TagOfUtf8(const LameLibrary& library, const std::vector<riff::InfoItem>& info);

enum class ChannelMode { JointStereo, Stereo, DualChannel, Mono };

// One encode, as the component's properties and the INFO items describe it.
struct LibraryJob {
  std::filesystem::path source;
  std::filesystem::path destination;
  int bitRate = 128;                   // kbit/s, constant
  OutputForm form = OutputForm::RiffRmp3;
  ChannelMode mode = ChannelMode::JointStereo;  // for two-channel recordings
  std::vector<riff::InfoItem> info;    // the INFO items in this order, or the ID3v2 tag made of them
  int frequency = 100;                 // frames between two progress reports
};

// The library path's output for a row: folder + the row's text (Shift-JIS)
// with ".mp3" for its extension, as a native file name. The row's text as it
// stands, a name typed by hand included.
std::filesystem::path LibraryDestination(const std::filesystem::path& folder, const std::string& rowText);

// The job of one item as the run hands it over, for the window's encoder
// component and titlesmith-cli alike: the recording to the destination the
// run planned, the bit rate from the output format's byte rate
// (⌊nAvgBytesPerSec × 8 ÷ 1000⌋ kbit/s), the file form and the INFO items
// from the track's stored title and performer (Shift-JIS).
LibraryJob LibraryJobFor(const std::filesystem::path& recording, const std::filesystem::path& destination,
                         const std::string& title, const std::string& performer, const MpegLayer3WaveFormat& format,
                         Mp3Form form = Mp3Form::RiffRmp3);

// What went wrong during an encode, as the error event reports it.
enum class LibraryError : int {
  None = 0,
  ReadFailed = 1,    // the recording could not be read to its end
  EncodeFailed = 2,  // the library refused a block
  WriteFailed = 3,   // the destination could not be written or put in place
};

// An error in the user's words (Japanese, UTF-8): the recording could not
// be read to its end, the library refused, the file could not be written.
std::string LibraryErrorText(LibraryError error);

// Called with (frames done, all frames): once with 0 at the start, then
// every `frequency` frames, and once with all frames after a normal end.
using ProgressFn = std::function<void(int nowFrames, int allFrames)>;

// One encode, in two steps: Prepare checks the recording and configures the
// library (what the component does before it starts its thread), Run does
// the encoding.
class LibraryEncoder {
 public:
  explicit LibraryEncoder(std::shared_ptr<const LameLibrary> library);
  ~LibraryEncoder();
  LibraryEncoder(const LibraryEncoder&) = delete;
  LibraryEncoder& operator=(const LibraryEncoder&) = delete;

  // Opens the recording (a RIFF WAVE of integer PCM of 8 to 32 bits or of
  // 32-bit float, one or two channels, at any rate: the library takes the
  // recording's rate) and sets the library up. False with Error() when the
  // library is not loaded, the recording cannot be used, or the library
  // refuses the settings; nothing is written then.
  bool Prepare(const LibraryJob& job);
  // Encodes the prepared recording. The destination gets the whole file or,
  // after an error or a stop, nothing (an existing file of that name stays).
  // stop is looked at between blocks. Returns None after a normal end; a stop
  // returns None too with Stopped() true.
  LibraryError Run(const ProgressFn& progress, const std::atomic<bool>* stop = nullptr);

  bool Stopped() const { return stopped_; }
  // After a normal end: the encode read all of the audio the recording's
  // file holds (none is left beyond a "data" size written too early). Only
  // then may the recording be deleted.
  bool ReadAll() const { return readAll_; }
  const std::string& Error() const { return error_; }
  // Why, in the user's words (Japanese, UTF-8), where the recording is the
  // cause (none there, no WAVE file, no PCM ...); otherwise Error().
  const std::string& Reason() const { return reason_.empty() ? error_ : reason_; }
  // The number of MPEG frames the encode reports as its whole (valid after
  // Prepare).
  int AllFrames() const { return allFrames_; }

 private:
  struct State;
  std::shared_ptr<const LameLibrary> library_;
  std::unique_ptr<State> state_;
  LibraryJob job_;
  int allFrames_ = 0;
  bool stopped_ = false;
  bool dataIsAll_ = false;
  bool readAll_ = false;
  std::string error_;
  std::string reason_;
};

}  // namespace ts::mp3lib
