#pragma once
// The conversion run: every checked row that has a recording is renamed to
// its row's name in the recording's own folder, or encoded to MP3 by one of
// the two encoders. Failures become lines of the run's log. Plain C++: the
// window and titlesmith-cli give it their rows and their encoders, and this
// is the only run there is.
//
// The items are worked by an executor: one worker on the calling thread, or
// worker threads (the window and titlesmith-cli run --jobs N, one or more)
// while the calling thread waits. Either way every item's outcome is
// reported in row order, on the calling thread, as soon as it and those
// before it are done, and an exception inside one item is that item's
// failure.
//
// Within one run no output replaces a file that an earlier item of the run
// is to write, nor a recording of the run: every item's output is claimed in
// row order before any encode starts (PlanRun), so parallel items never race
// for a name. A file that was there before the run and is no recording of it
// is replaced by an encode as always; renames never replace anything.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "encoding/codec_encode.h"
#include "encoding/mp3_file.h"
#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "guide_reader/track_table.h"
#include "recordings/file_names.h"
#include "recordings/recording_list.h"
#include "recordings/run_journal.h"

namespace ts {

class RunProgress;

enum class EncodePath { Codec, Library };

// Everything a run needs to know of how it converts, handed in once: the
// plan names each output from it, and the encoders take their format, their
// resampling and their file form from it.
struct RunSettings {
  bool encode = false;                   // "MP3にエンコード": encode instead of rename
  EncodePath path = EncodePath::Codec;   // which encoder
  bool deleteSource = false;             // delete the recording after a successful encode
  NameRule rule;                         // how the codec path names its output (after the track)
  MpegLayer3WaveFormat format = StartupOutputFormat();  // the output format (the library path takes its byte rate)
  bool resample = false;                 // the codec path resamples PCM at another rate first
  Mp3Form form = Mp3Form::RiffRmp3;      // the file form of both paths
};

// What the ID3 form says of the night a run's recordings come from.
struct NightTags {
  std::string album;        // Shift-JIS: the channel as the guide is named ("401") and the date
  std::string albumArtist;  // Shift-JIS: "Kirivox" and the channel
  std::string date;         // "2026-12-15": the local date of the run's earliest recording
  int place = 0;            // the item's place in the run, from 1
  int places = 0;           // the run's items
};

// The night's tags as frames of the ID3v2 tag (frame id and Shift-JIS
// text): "TALB", "TPE2", "TRCK" ("n/N"), "TYER" ("2026") and "TDAT"
// ("1512", day and month); none that has no value.
std::vector<riff::InfoItem> NightTagFrames(const NightTags& night);

// One item of a run: a checked row with its recording.
struct RunItem {
  int row = 0;
  int track = 0;
  std::filesystem::path source;  // the track's SourcePath
  std::filesystem::path folder;  // the recording's folder, ending with the separator
  std::string rowText;           // the row's text (Shift-JIS): the target name
  std::string title;             // the track's title and performer as stored (Shift-JIS): the tags
  std::string performer;
  // Set by PlanRun:
  std::filesystem::path target;  // where the item's file goes (rename target or MP3 file): the one name of its output
  std::string refusal;           // UTF-8 log line when the item must not run (its output is claimed)
  // The night, as the ID3 form tags it (PlanRun), so that a player's library
  // keeps the run's files together and in order: the same album, album
  // artist and date for every item of one run, and the item's place in it.
  NightTags night;
};

// What an encoder shows the user about one item, UTF-8. The window's
// encoders show their own message boxes and leave it empty; titlesmith-cli
// prints each line to standard error with the recording's name.
using ItemMessages = std::vector<std::string>;

// What an encoder reports of one item.
struct Encoded {
  Encoded() = default;
  Encoded(bool isOk, bool all, std::string reason = {}) : ok(isOk), readAll(all), why(std::move(reason)) {}
  bool ok = false;       // the MP3 file is complete
  bool readAll = false;  // and the encode read all of the audio the recording's file holds
  std::string why;       // a failure's reason in the user's words (UTF-8); empty when none is known
};

// The encoders as the run uses them. With several workers they are called
// from several threads at once, each call with its own item. Each writes
// item.target, the output the plan named, and nothing else.
class RunEncoder {
 public:
  virtual ~RunEncoder() = default;
  // The codec path (its output is named after the track).
  virtual Encoded EncodeCodec(const RunItem& item, const RunSettings& settings, ItemMessages& messages) = 0;
  // The library path (its output is named after the row). It reports its own
  // failures; the run writes no log line for them.
  virtual Encoded EncodeLibrary(const RunItem& item, const RunSettings& settings, ItemMessages& messages) = 0;
  // Where each item's encode reports how far it has got (from the thread
  // that runs it); an encoder that cannot tell ignores it.
  virtual void ReportTo(RunProgress* /*progress*/) {}
  // Looked at between blocks: once it is true, every encode under way stops
  // and leaves nothing at its destination. An encoder that cannot stop
  // ignores it.
  virtual void StopWhen(const std::atomic<bool>* /*stop*/) {}
};

// The jobs of one planned item for the two encoders: the recording to
// item.target, tagged with the track's title and performer, in the
// settings' format, resampling and file form.
codec::EncodeJob CodecJobOf(const RunItem& item, const RunSettings& settings);
mp3lib::LibraryJob LibraryJobOf(const RunItem& item, const RunSettings& settings);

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

// The items with their targets and claims: in row order each item claims
// its output; an encode item whose output is a recording of this run, or
// any item whose output an earlier item claimed, gets a refusal and is not
// encoded or renamed.
// channel is the chosen channel as the channel list shows it (Shift-JIS),
// for the night's tags; empty when none is chosen.
std::vector<RunItem> PlanRun(const TrackTable& table, int hour, const RecordingRows& rows,
                             const RunSettings& settings, const std::string& channel = {});

// Where an item's file goes, the one rule every output is named by:
//   rename:       folder + row text
//   codec path:   folder + the name composed from the track with ".mp3"
//   library path: folder + row text with ".mp3" for its extension
std::filesystem::path TargetOf(const RunItem& item, const TrackTable& table, const RunSettings& settings);

// The run's texts, UTF-8, paths whole: what the window's error log and
// titlesmith-cli show; each names item.target.
// old path + " -> " + target + " に失敗", then the reason in brackets when
// one is given: " (名前がファイルシステムには長すぎます)".
std::string RenameFailedLine(const RunItem& item, const std::string& reason = {});
// Why a rename failed, in the log's words, from the system's error code
// (errno after RenameNoReplace) and its text (used for a code without words
// of ours): a file of that name, a name too long, a missing folder or
// recording, no right to do it ...
std::string RenameFailureReason(const RunItem& item, int code, const std::string& systemText);
// folder + row text + " のエンコードに失敗", then the recording the encode
// read and the reason: " (録音 /rec/empty.wav: 空のファイルです (0 バイト))".
std::string EncodeFailedLine(const RunItem& item, const std::string& why = {});
// A message an encoder shows in the window about an item, with the
// recording it is about: the message, then "\n(録音 /rec/take.wav)".
std::string MessageAboutRecording(const RunItem& item, const std::string& message);
const std::string& RunSucceededLine();               // "変換は全て正常に終了しました"
const std::string& RunFailedText();                  // "エラーがありました"

// What happened to one item.
struct ItemOutcome {
  ItemOutcome() = default;
  ItemOutcome(bool isOk, std::string line, ItemMessages said = {}, std::string reason = {})
      : ok(isOk), logLine(std::move(line)), messages(std::move(said)), why(std::move(reason)) {}
  bool ok = false;
  std::string logLine;    // UTF-8; empty when nothing is logged for it
  ItemMessages messages;  // what its encoder (or an exception) said
  std::string why;        // a failed encode's reason (Encoded::why)
};

// Renames one item (unless it was refused), never replacing an existing file.
ItemOutcome RenameItem(const RunItem& item, RunJournal* journal = nullptr);
// Encodes one item by the chosen path (unless it was refused); deletes the
// recording after a success when asked and the encode read all of its audio
// (a failed delete is ignored). Each action is noted in journal (when given)
// before and after it.
ItemOutcome EncodeItem(const RunItem& item, const RunSettings& settings, RunEncoder& encoder,
                       RunJournal* journal = nullptr);

// One line per item for a caller that reports every item (titlesmith-cli):
// "old -> new" after a success, else the log line, or for a library failure
// (which logs nothing in the window) the line the codec path logs
// (EncodeFailedLine, with the recording and the reason).
std::string ItemReportLine(const RunItem& item, const ItemOutcome& outcome);
// "old -> new": the line of a planned or successful item.
std::string PlannedLine(const RunItem& item);

// How many items are worked at once, and where. Renames are always done one
// after the other on the calling thread: of two rows with one name the first
// wins.
class RunExecutor {
 public:
  // On the calling thread, one item after the other.
  static RunExecutor OneWorker() { return RunExecutor(1, false); }
  // On up to n worker threads (at least one; one is a thread too, so the
  // calling thread stays free to wait as it likes).
  static RunExecutor Workers(unsigned n) { return RunExecutor(n < 1 ? 1 : n, true); }
  // The processors of this machine (at least one).
  static unsigned MachineCores();
  // The workers for a count the user chose: 0 (自動, no --jobs) is every core.
  static unsigned WorkersFor(int jobs);
  unsigned workers() const { return workers_; }
  bool onThreads() const { return threads_; }

 private:
  RunExecutor(unsigned n, bool threads) : workers_(n), threads_(threads) {}
  unsigned workers_;
  bool threads_;
};

struct RunCallbacks {
  // Asked on the calling thread before an item starts (with several
  // workers, while waiting): true ends the run (the program is ending).
  std::function<bool()> shouldStop;
  // Each item's outcome, on the calling thread, in row order.
  std::function<void(const RunItem& item, const ItemOutcome& outcome)> itemDone;
  // On worker threads: called on the calling thread while it waits for
  // them, over and over, instead of sleeping (the window runs its events
  // there and shows the run's progress). It returns once wake has been
  // called since it began, or, for a caller that sets no wake, within about
  // a tenth of a second; unset, the calling thread sleeps until an item is
  // done.
  std::function<void()> waiting;
  // On worker threads: called from a worker each time an item is done, so
  // that a waiting that sleeps until it is woken returns. The caller may
  // call it too (the night does when the run's progress rises).
  std::function<void()> wake;
  // Where the run notes each rename, MP3 file and deleted recording before
  // and after it (from the worker threads too), so that it can be undone.
  RunJournal* journal = nullptr;
};

struct RunResult {
  bool ok = true;            // no item failed
  bool stopped = false;      // shouldStop ended the run before its last item
  std::vector<std::string> log;  // the log lines in order (UTF-8), the success line included
};

// The run over the items of a list whose checked rows all have a recording
// (see FirstCheckedRowWithoutRecording): rename or encode as planned, one
// log line per failure, and the success line when nothing failed. A stopped
// run has no success line.
RunResult RunConversion(const TrackTable& table, int hour, const RecordingRows& rows, const RunSettings& settings,
                        RunEncoder& encoder, const RunExecutor& executor = RunExecutor::OneWorker(),
                        const RunCallbacks& callbacks = {});
// The same over planned items.
RunResult RunConversion(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
                        const RunExecutor& executor = RunExecutor::OneWorker(), const RunCallbacks& callbacks = {});

}  // namespace ts
