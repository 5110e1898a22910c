#pragma once
// The conversion run: every checked row that has a recording is renamed to
// its row's name in the recording's own folder, or encoded to MP3 by one of
// the two encoders. Failures become lines of the run's log. Plain C++: the
// window and titlesmith-cli give it their rows and their encoders.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guide_reader/track_table.h"
#include "recordings/recording_list.h"

namespace ts {

enum class EncodePath { Codec, Library };

struct RunSettings {
  bool encode = false;                   // "MP3にエンコード": encode instead of rename
  EncodePath path = EncodePath::Codec;   // which encoder
  bool deleteSource = false;             // delete the recording after a successful encode
};

// One item of a run: a checked row with its recording.
struct RunItem {
  int row = 0;
  int track = 0;
  std::filesystem::path source;  // the track's SourcePath
  std::filesystem::path folder;  // the recording's folder, ending with the separator
  std::string rowText;           // the row's text (Shift-JIS): the target name
};

// What an encoder reports of one item.
struct Encoded {
  bool ok = false;       // the MP3 file is complete
  bool readAll = false;  // and the encode read all of the audio the recording's file holds
};

// The encoders as the run uses them.
class RunEncoder {
 public:
  virtual ~RunEncoder() = default;
  // The codec path: names its output itself from the track.
  virtual Encoded EncodeCodec(const RunItem& item) = 0;
  // The library path: the output is the folder + the row's text with ".mp3".
  // It reports its own failures; the run writes no log line for them.
  virtual Encoded EncodeLibrary(const RunItem& item) = 0;
};

// The first checked row whose track has no recording, in list order.
std::optional<int> FirstCheckedRowWithoutRecording(const TrackTable& table, int hour, const RecordingRows& rows);

// The folder of a recording as the run uses it: everything before the last
// separator, with the separator (a root keeps its own).
std::filesystem::path RecordingFolder(const std::filesystem::path& source);

// A Shift-JIS row text as a file name of the native file system.
std::filesystem::path NativeName(const std::string& sjisName);

// The items of a run, in list order: checked rows whose track has a
// recording.
std::vector<RunItem> RunItems(const TrackTable& table, int hour, const RecordingRows& rows);

// The target of a rename: folder + row text.
std::filesystem::path RenameTarget(const RunItem& item);
// The target of the library path: folder + row text with ".mp3" for its
// extension.
std::filesystem::path LibraryTarget(const RunItem& item);

// The log lines, Shift-JIS: what the window's error log shows.
std::string RenameFailedLine(const RunItem& item);   // old path + " -> " + new path + " に失敗"
std::string EncodeFailedLine(const RunItem& item);   // folder + row text + " のエンコードに失敗"
const std::string& RunSucceededLine();               // "変換は全て正常に終了しました"

// What happened to one item.
struct ItemOutcome {
  bool ok = false;
  std::string logLine;  // empty when nothing is logged for it
};

// Renames one item, never replacing an existing file.
ItemOutcome RenameItem(const RunItem& item);
// Encodes one item by the chosen path; deletes the recording after a
// success when asked and the encode read all of its audio (a failed delete
// is ignored).
ItemOutcome EncodeItem(const RunItem& item, const RunSettings& settings, RunEncoder& encoder);

struct RunResult {
  bool ok = true;            // no item failed
  bool stopped = false;      // shouldStop ended the run before its last item
  std::vector<std::string> log;  // the log lines in order, the success line included
};

// The run over the items of a list whose checked rows all have a recording
// (see FirstCheckedRowWithoutRecording): in list order, rename or encode,
// one log line per failure, and the success line when nothing failed.
// shouldStop is asked before every item (the program is ending); a stopped
// run has no success line.
RunResult RunConversion(const TrackTable& table, int hour, const RecordingRows& rows, const RunSettings& settings,
                        RunEncoder& encoder, const std::function<bool()>& shouldStop = {});

}  // namespace ts
