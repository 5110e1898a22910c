#pragma once
// One night's work, the program's application object: the guide's track
// table and hours, where the guides lie (settings and week) and the bulk
// download's plan, the channel loaded and the hour chosen, the rows with
// their check marks and the recordings placed on the tracks. The name rule is
// not the night's: a verb that composes names is handed the rule as the
// front end holds it at that moment. Its verbs are the night's: load a guide,
// place recordings (a drop, an automatic numbered series), edit a row, plan a
// run, run it (its workers, its journal and its one progress are the
// night's), undo the run the user agreed to.
//
// Plain C++, no Qt. The main window holds one and shows it (its check list
// box shows the night's rows, and a check mark the user sets is handed to
// SetCheck); titlesmith-cli's names and run hold one with no view. Both place, plan and refuse
// through the same verbs, so a drop and a command line are decided alike.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide_reader/guide_load.h"
#include "guide_reader/track_table.h"
#include "guide_source/bulk_download.h"
#include "guide_source/guide_fetcher.h"
#include "guide_source/guide_location.h"
#include "recordings/conversion_run.h"
#include "recordings/dropped_files.h"
#include "recordings/file_names.h"
#include "recordings/recording_file.h"
#include "recordings/recording_list.h"
#include "recordings/run_progress.h"
#include "recordings/undo.h"

namespace ts {

// What the load of a channel's guide reads at the moment it starts: the
// choices and settings as the front end holds them then.
struct ChannelLoad {
  std::string channel;             // the channel list's text (Shift-JIS); empty: none chosen
  GuideSettings settings;          // the guide path and the guide settings, as they are now
  GuideWeek week;                  // the week chosen now
  std::filesystem::path fallback;  // the folder that stands in for an empty path
  LocalDay today;                  // a current or last week's guide of an earlier week is out of date
  std::filesystem::path dropped;   // a guide the user dropped: read as it is
  NameRule rule;                   // the rows of a guide read are composed with it
  // Where a guide that is not kept is fetched to (a folder of ours below it,
  // gone once the guide is read); empty: the system's temporary folder.
  std::filesystem::path temporaryRoot;
};

// What the night is busy with, the one busy state of every front end: a
// channel's load (its guide may be fetched while the front end runs its
// events), or a run. While a run goes the table, the rows and the recordings
// are the run's: every verb that would change them is refused, and a load is
// kept for when the run has ended.
enum class NightWork { None, GuideLoad, Run };

// A load asked for while the night was busy; asked twice, it runs once.
struct AskedLoad {
  std::filesystem::path dropped;  // a guide the user dropped, read as it is by that load
};

// What the load of a channel's guide did.
struct ChannelLoaded {
  enum class Outcome {
    NoChannel,          // no channel chosen: nothing was done
    Asked,              // the night was busy: the load is kept (TakeAskedLoad) and nothing was done
    NotFound,           // a remembered past week's guide is missing and may not be fetched
    NoTemporaryFolder,  // a guide that is not kept had no folder to be fetched into
    FetchFailed,        // the fetch failed (the fetcher has said why)
    Read,               // the guide was read: read says whether it was loaded
  } outcome = Outcome::NoChannel;
  std::filesystem::path guide;  // the guide file read, or meant to be
  bool fetched = false;         // it was fetched for this load
  GuideLoadResult read;         // Read: what LoadGuide said
};

// What placing recordings did.
struct Placed {
  // Not None: the file named is no recording, and nothing was placed.
  RecordingFault fault = RecordingFault::None;
  std::filesystem::path refused;
  int count = 0;  // recordings placed (rows filled by a series)
  std::string status;  // what the status bar shows of a drop carried out (Shift-JIS; CarryOut only)
  bool runGoing = false;  // refused while a run goes: nothing was placed
  bool ok() const { return fault == RecordingFault::None && !runGoing; }
};

// What a front end hands the night's run besides the items, the settings and
// its encoder.
struct RunRequest {
  // The count the user chose (同時に変換する数, run --jobs): 0 (自動) is
  // every core.
  int jobs = 0;
  // Where the run's journal goes and who runs it, as the list of runs shows
  // it ("window", "titlesmith-cli").
  std::filesystem::path runsFolder;
  std::string runner;
  // shouldStop, itemDone, waiting and wake as RunConversion takes them; the
  // journal is the night's and is not taken from here.
  RunCallbacks callbacks;
  // The run's one progress, on the calling thread: at the start, each time
  // waiting returns and after each item.
  std::function<void(const RunProgress::Snapshot&)> progress;
};

// What the night's read of a guide did; a read asked for while a run goes is
// refused (status CannotOpen, runGoing) and reads nothing.
struct NightGuideRead : GuideLoadResult {
  bool runGoing = false;
};

// What the night's run did.
struct NightRunResult : RunResult {
  unsigned workers = 1;              // the worker threads the encodes had (renames: none)
  std::filesystem::path journal;     // the run's journal, empty when it changed nothing
  // Why the journal could not be written (UTF-8), empty while it was whole;
  // what the run did then cannot be undone.
  std::string journalProblem;
};

class Night {
 public:
  // Rows held in memory (titlesmith-cli, tests).
  Night();
  // Rows held in memory and shown by a view (the window's list): the night's
  // rows own their texts and check marks, the view shows every change.
  explicit Night(std::unique_ptr<RecordingRows> view);

  // ---- what the night holds ---------------------------------------------------

  // What the night holds is seen here and changed through its verbs only.
  const TrackTable& Table() const { return table_; }
  const RecordingRows& Rows() const { return *rows_; }
  // The hour the rows run from, the hour list's item index (-1: none
  // chosen, counted as the first): a guide read and クリア choose the first,
  // ChangeHour another. The hour list shows it.
  int Hour() const { return hour_; }
  // The channel whose guide the night last loaded (LoadChannel) or was given
  // (ChooseChannel), as the channel list shows it (Shift-JIS); empty after
  // クリア. The run's tags and the loaded guide's file name come from it.
  const std::string& Channel() const { return channel_; }
  // A channel chosen without a load (titlesmith-cli, whose guide is named
  // on its command line). False, and nothing chosen, while a run goes.
  bool ChooseChannel(std::string channel);

  // What the night is busy with now.
  NightWork Busy() const { return work_; }
  bool RunGoing() const { return work_ == NightWork::Run; }
  // A load asked for while the night is busy (a front end's channel pick, a
  // guide dropped); a second ask keeps the first one's dropped guide unless it
  // drops one of its own.
  void AskLoad(const std::filesystem::path& dropped = {});
  // The load asked for since the last call, once.
  std::optional<AskedLoad> TakeAskedLoad();

  // Where the guides lie: the settings and week they were worked out from
  // when the guide path was last taken, and the folder that stands in for an
  // empty path. GuideFolder is worked out from them, ending with the separator.
  void ChooseGuideSource(const GuideSettings& settings, const GuideWeek& week, const std::filesystem::path& fallback);
  const GuideSettings& GuideSource() const { return guideSettings_; }
  const GuideWeek& Week() const { return week_; }
  std::filesystem::path GuideFolder() const;
  // The chosen channel's guide in GuideFolder (FindLocalGuide).
  std::filesystem::path LocalGuide() const;
  // The bulk download's plan for the settings and week of its click: the
  // guide source is chosen from them (GuideFolder follows) and the folder
  // and address of every guide fixed until the next plan.
  const BulkPlan& PlanBulkDownload(const GuideSettings& settings, const GuideWeek& week,
                                   const std::filesystem::path& fallback);
  const BulkPlan& BulkDownloadPlan() const { return bulk_; }

  // ---- the verbs ----------------------------------------------------------------

  // Reads the guide; the table is replaced only by a guide read to its end
  // that holds a track, and then the first hour is chosen and the rows
  // rebuilt. A guide that cannot be opened, ends early or is no guide (no
  // track in it) leaves the night as it was, and so does a read while a run
  // goes.
  NightGuideRead LoadGuide(const std::filesystem::path& guide, const NameRule& rule, const GuideLimits& limits = {});

  // The rows rebuilt for the chosen hour with the rule (the recordings stay
  // with their tracks). False, and nothing done, while a run goes.
  bool RebuildRows(const NameRule& rule);
  // Another hour: the rows rebuilt from it with the rule. After an undo the
  // recordings go with their rows rather than stay on their tracks, until the
  // table changes. False, and nothing done, while a run goes.
  bool ChangeHour(int hour, const NameRule& rule);

  // What a drop means (PlanDrop) with this night's guide.
  DropPlan PlanDropOf(const std::vector<std::filesystem::path>& files, bool autoImport, bool sortOnDrop,
                      const std::vector<std::string>& channelItems,
                      const PathLess& less = PathLessIgnoringCase) const;
  // The recordings, in the order given, on the free checked rows (with the
  // rule's automatic extension, a row takes its recording's). A file that is
  // no recording refuses them all (the first such file is named).
  Placed PlaceRecordings(const std::vector<std::filesystem::path>& files, const NameRule& rule);
  // The automatic import's series from its first recording
  // (ImportNumberedSeries, the verdict of a drop too: a name that does not end
  // in three digits is searched from 000; nothing found changes nothing); a
  // first file that is no recording is refused.
  Placed ImportSeries(const std::filesystem::path& first, const NameRule& rule);
  // An AutoImport or Place plan carried out (CarryOutDrop), with the status
  // text it gives: DropStatusText of the files placed or dropped, or for an
  // import that finds no series NoSeriesFoundText (the rows are left as they
  // were).
  Placed CarryOut(const DropPlan& plan, const NameRule& rule);

  // A table made elsewhere (by hand, in a test) in place of the guide's, as
  // a guide read takes its place: the first hour is chosen and the rows
  // rebuilt; its recordings stay as given. False, and nothing done, while a
  // run goes.
  bool TakeTable(TrackTable table, const NameRule& rule);
  // A row's check mark (全て選択 and 全て解除: every row's). False, and
  // nothing done, for a row that does not exist or while a run goes.
  bool SetCheck(int row, bool checked);
  bool CheckAll(bool checked);

  // The row's recording and text as the user typed them (nothing is checked:
  // the source need not exist). False when the row shows no track or a run
  // goes.
  bool EditRow(int row, const std::filesystem::path& source, const std::string& sjisText);
  // The track a row shows, or -1 when the row or its track does not exist.
  int TrackOfExistingRow(int row) const;

  // The first checked row without a recording; a run needs none.
  std::optional<int> RowWithoutRecording() const;
  // The run's items with their targets and refusals.
  std::vector<RunItem> Plan(const RunSettings& settings) const;
  // Runs planned items; the rows are bound to their tracks again. The night
  // works out the workers from request.jobs (the encodes go to worker
  // threads, one included, while the calling thread waits in
  // request.callbacks.waiting; renames are done on the calling thread), makes
  // the journal in request.runsFolder and finishes it, and keeps the run's
  // one progress: the encoder reports to it and stops when shouldStop says
  // so, and it wakes a waiting caller whenever it rises. The night is busy
  // with the run until it returns; a run asked for while the night is busy
  // does nothing and is not ok.
  NightRunResult Run(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
                     const RunRequest& request);
  // The run an undo takes: the newest of runsFolder not undone yet (it may
  // still be going); nullopt when there is none. The front end asks the user
  // about this run and hands the same run to Undo.
  std::optional<JournalRun> RunToUndo(const std::filesystem::path& runsFolder) const;
  // The run the user agreed to, undone (UndoTheRun), never a newer one; the
  // recordings then stay with the rows (ChangeHour). While a run of this
  // night goes nothing is undone (outcome RunGoing).
  UndoReport Undo(const JournalRun& agreed, UndoFileSystem& fs = RealUndoFileSystem());

  // ---- the guide of a channel, クリア, the hour ------------------------------------

  // The load of a channel's guide, the whole policy: a dropped guide is read
  // as it is. Otherwise the channel's guide is looked for in GuideFolder, the
  // folder worked out when the guide source was last chosen: settings changed
  // since (a guide path browsed to and not yet left, a guide setting typed)
  // do not move it, and only a fetch works it out anew from load's settings.
  // A guide that is missing, or of the current or last week and fetched in
  // an earlier week, is fetched (a remembered past week's only while
  // PastDownload is on): into GuideFolder, made when missing, or, for a past
  // week that is not kept, into a folder of ours that goes once the guide is
  // read. The old guide is not deleted first: a failed fetch leaves it on
  // disk, and the night as it was. Then the guide is read (LoadGuide). The
  // night is busy with the load until it returns; a load while it is busy
  // (another load waiting for its fetch, a run) is asked for (AskLoad) and
  // does nothing now.
  ChannelLoaded LoadChannel(const ChannelLoad& load, GuideFetcher& fetcher, const GuideLimits& limits = {});
  // クリア: the rows go, no channel is chosen and the first hour is; the
  // table and the recordings on its tracks stay for the next rebuild. False,
  // and nothing done, while a run goes.
  bool Clear();

 private:
  // The night busy with one piece of work for as long as it lives.
  class BusyWith {
   public:
    BusyWith(Night& night, NightWork work) : night_(night), previous_(night.work_) { night.work_ = work; }
    ~BusyWith() { night_.work_ = previous_; }
    BusyWith(const BusyWith&) = delete;
    BusyWith& operator=(const BusyWith&) = delete;

   private:
    Night& night_;
    NightWork previous_;
  };

  NightWork work_ = NightWork::None;
  std::optional<AskedLoad> asked_;
  TrackTable table_;
  std::unique_ptr<RecordingRows> rows_;
  int hour_ = 0;
  std::string channel_;
  GuideSettings guideSettings_;
  GuideWeek week_;
  std::filesystem::path fallbackFolder_;
  BulkPlan bulk_;
  // After an undo: the recordings of the rows, for the next hour chosen.
  std::optional<RowPlacement> placement_;
};

}  // namespace ts
