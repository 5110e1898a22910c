#pragma once
// The codec path: one recording (a RIFF WAVE file) through the codec
// manager stand-in into an MP3 file tagged with title, performer and program
// text: RIFF "RMP3" or the plain MP3 form (mp3_file.h). Plain C++, no Qt: the main window, the conversion run and
// titlesmith-cli all call this, each with its own callbacks.
//
// The recording is read in blocks of 1024 sample frames; the two buffers and
// the stream header are set up once per file, so memory does not grow with
// the recording. The MP3 file is written under a temporary name beside the
// destination and moved over it only when complete: a failure leaves no file
// behind and an existing file of that name as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "encoding/mp3_file.h"
#include "encoding/output_format.h"
#include "encoding/riff.h"
#include "guide_reader/track_table.h"
#include "recordings/file_names.h"

namespace ts::codec {

// ---- codec results ----------------------------------------------------------

// The codec manager's result codes that have a message of their own.
inline constexpr unsigned kResultOk = 0;
inline constexpr unsigned kResultInvalidHandle = 5;   // "MMSYSERR_INVALHANDLE"
inline constexpr unsigned kResultNoDriver = 6;        // no MP3 encoder: LAME is not installed
inline constexpr unsigned kResultNoMemory = 7;        // "MMSYSERR_NOMEM"
inline constexpr unsigned kResultInvalidFlag = 10;    // "MMSYSERR_INVALFLAG"
inline constexpr unsigned kResultInvalidParam = 11;   // "MMSYSERR_INVALPARAM"
inline constexpr unsigned kResultNotPossible = 512;   // the converter cannot do this (also: rates differ)

// The text shown for a codec result, UTF-8: empty for 0; the table's text
// for 5, 7, 10, 11 and 512; for 6 that the MP3 encoder is not installed and
// which package installs it; for any other code a text naming the code.
std::string CodecResultMessage(unsigned code);

// Shown texts go here (UTF-8). The window shows a modal message box; the CLI
// writes a line to standard error.
using MessageFn = std::function<void(const std::string& utf8Text)>;

// True for 0; otherwise shows CodecResultMessage(code)
// through message (when set) and returns false.
bool CheckCodecResult(unsigned code, const MessageFn& message);

// ---- progress ---------------------------------------------------------------

// percent = 100 − ⌊remaining × 100 ÷ total⌋, in 64-bit arithmetic: between
// 0 and 100 for any 32-bit size. total 0 gives 100.
int EncodePercent(std::uint64_t remaining, std::uint64_t total);

// The block walk of the encode loop over a "data" chunk of total bytes in
// blocks of blockBytes: block is called once per block with the percent shown
// before the block is read and the block's byte count; a block that returns
// false ends the walk (WalkBlocks then returns false). No call at all for
// total 0. The encode loop itself runs on this, so a test can walk any size
// without a file.
bool WalkBlocks(std::uint64_t total, std::uint32_t blockBytes,
                const std::function<bool(int percent, std::uint32_t count)>& block);

struct EncodeCallbacks {
  // Before every block of the encode (not of the resampling): the percent of
  // "エンコード中(N%)". Never called for an empty "data" chunk.
  std::function<void(int percent)> progress;
  // After every block of the encode has reached the file (the window
  // repaints and processes its events here).
  std::function<void()> blockDone;
  // Codec result and rate messages (CodecResultMessage's texts).
  MessageFn message;
  // Asked after every block of the encode: true abandons the file (the
  // window is being closed). Nothing is left at the destination then.
  std::function<bool()> stop;
};

// ---- one recording ----------------------------------------------------------

struct EncodeJob {
  std::filesystem::path recording;    // the track's SourcePath
  std::filesystem::path destination;  // the ".mp3" file (see EncodeDestination)
  MpegLayer3WaveFormat format = StartupOutputFormat();  // OutputFormat, handed whole to the codec
  std::string title;                  // Shift-JIS as stored: the "INAM" text
  std::string performer;              // Shift-JIS as stored: the "IART" text
  // The title and performer as typed (UTF-8) for the ID3v2 tag, which holds
  // any character; empty: title and performer above, turned into Unicode.
  std::string titleUtf8;
  std::string performerUtf8;
  bool resample = false;              // TForm5's CheckBox1: resample PCM at another rate first
  Mp3Form form = Mp3Form::RiffRmp3;   // RIFF "RMP3", or the plain MP3 file with ID3v2 tag and Info frame
  // The ID3 form only: further frames of the tag after title, performer and
  // program text (frame id and Shift-JIS text: the night's album, track,
  // year and date); the RIFF form keeps its three INFO items.
  std::vector<riff::InfoItem> id3Frames;
};

enum class EncodeStatus {
  Ok,              // the destination is complete
  BadSource,       // recording cannot be opened, is not RIFF/WAVE, no "fmt " first, or no "data"
  CannotWrite,     // the destination (or the resampling temporary) cannot be written
  CodecRefused,    // a codec call failed (code), or a PCM rate differs with resampling off (512)
  Stopped,         // callbacks.stop asked to end; nothing was written
};

struct EncodeResult {
  EncodeStatus status = EncodeStatus::Ok;
  unsigned code = 0;          // the codec result behind CodecRefused
  std::filesystem::path file; // the file the failure is about: the recording, the temporary or the destination
  std::string detail;         // for logs (English): the system's text, the reader's or the converter's reason
  // Why, in the user's words (Japanese, UTF-8): what the run's log line and
  // the window say of the failure (an empty file, no WAVE file, the sample
  // rates, a file that cannot be written ...). Empty for Ok and Stopped.
  std::string reason;
  // Ok, and the encode read all of the audio the recording's file holds:
  // only then may the recording be deleted.
  bool readAll = false;
  bool ok() const { return status == EncodeStatus::Ok; }
};

// AcmEncode's work: reads the recording's header; a PCM recording at a rate
// other than job.format's is resampled first when job.resample is set
// (ResampleAndEncode), else refused with 512's message; everything else goes
// to the codec as it is. Messages go through callbacks.message; a source or
// destination problem shows none.
EncodeResult EncodeRecording(const EncodeJob& job, const EncodeCallbacks& callbacks);

// The resampling encode: the recording resampled to rate into a temporary
// recording (an 18-byte "fmt " chunk: the recording's header with the new
// rate and byte rate), that copy encoded as EncodeRecording does, and the
// copy gone whatever the outcome. The copy is a file of ours that is never
// named: written unnamed and read back (AtomicFile::ReadBack), or, where the
// file system cannot do that, under a temporary name of ours for
// TemporaryWavPath(recording) that the next write of it clears. A file of
// the user's under that name is never replaced, read or deleted.
EncodeResult ResampleAndEncode(const EncodeJob& job, std::uint32_t rate, const EncodeCallbacks& callbacks);

// The resampling pass alone: the recording's PCM at rate into a RIFF WAVE
// file (18-byte "fmt " chunk), written whole or not at all. No progress
// calls. ResampleAndEncode runs it on the ".tmp.wav".
EncodeResult ResampleRecording(const std::filesystem::path& recording, const std::filesystem::path& destination,
                               std::uint32_t rate, const EncodeCallbacks& callbacks);

// The recording's name with its extension replaced by ".tmp.wav": the name
// the resampling temporary is written for (its temporary names are made
// from it).
std::filesystem::path TemporaryWavPath(const std::filesystem::path& recording);

// folder / (ComposeTargetName(track, rule) with its extension replaced by
// ".mp3"), the Shift-JIS name turned into a native file name.
std::filesystem::path EncodeDestination(const std::filesystem::path& folder, const TrackEntry& track,
                                        const NameRule& rule);

}  // namespace ts::codec
