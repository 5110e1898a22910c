#include "recordings/night.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/temporary_name.h"
#include "recordings/slot_assignment.h"

namespace ts {

Night::Night() : Night(std::make_unique<RecordingRowVector>()) {}

Night::Night(std::unique_ptr<RecordingRows> view) : rows_(std::make_unique<ShownRows>(std::move(view))) {}

bool Night::ChooseChannel(std::string channel) {
  if (RunGoing()) return false;
  channel_ = std::move(channel);
  return true;
}

void Night::AskLoad(const std::filesystem::path& dropped) {
  if (!asked_) asked_.emplace();
  if (!dropped.empty()) asked_->dropped = dropped;
}

std::optional<AskedLoad> Night::TakeAskedLoad() { return std::exchange(asked_, std::nullopt); }

void Night::ChooseGuideSource(const GuideSettings& settings, const GuideWeek& week,
                              const std::filesystem::path& fallback) {
  guideSettings_ = settings;
  week_ = week;
  fallbackFolder_ = fallback;
}

std::filesystem::path Night::GuideFolder() const {
  return WorkOutGuideFolder(guideSettings_, week_, fallbackFolder_);
}

std::filesystem::path Night::LocalGuide() const { return FindLocalGuide(GuideFolder(), channel_); }

const BulkPlan& Night::PlanBulkDownload(const GuideSettings& settings, const GuideWeek& week,
                                        const std::filesystem::path& fallback) {
  // Every week fetches from its own base into its own folder; a past week
  // names its guides by the PdfName pattern, as the load does.
  ChooseGuideSource(settings, week, fallback);
  bulk_.settings = settings;
  bulk_.week = week;
  bulk_.folder = GuideFolder();
  bulk_.base = GuideBaseUrl(settings, week);
  return bulk_;
}

NightGuideRead Night::LoadGuide(const std::filesystem::path& guide, const NameRule& rule, const GuideLimits& limits) {
  NightGuideRead result;
  if (RunGoing()) {
    result.status = GuideLoadResult::Status::CannotOpen;
    result.runGoing = true;
    return result;
  }
  static_cast<GuideLoadResult&>(result) = LoadGuideFile(guide, table_, limits);
  if (result.status == GuideLoadResult::Status::Read) {
    hour_ = 0;
    RebuildRows(rule);
  }
  return result;
}

bool Night::RebuildRows(const NameRule& rule) {
  if (RunGoing()) return false;
  RebuildRecordingList(table_, hour_, rule, *rows_);
  return true;
}

bool Night::ChangeHour(int hour, const NameRule& rule) {
  if (RunGoing()) return false;
  const bool follow = placement_ && PlacementHolds(*placement_, table_);
  if (!follow) placement_.reset();
  if (follow) MoveRecordingsWithRows(*placement_, table_, hour);
  hour_ = hour;
  RebuildRows(rule);
  if (follow) RestoreCheckMarks(*placement_, *rows_);
  return true;
}

DropPlan Night::PlanDropOf(const std::vector<std::filesystem::path>& files, bool autoImport, bool sortOnDrop,
                           const std::vector<std::string>& channelItems, const PathLess& less) const {
  return PlanDrop(files, autoImport, UsableTrackCount(table_) >= 1, sortOnDrop, channelItems, less);
}

namespace {

Placed RefusedWhileRunGoes() {
  Placed placed;
  placed.runGoing = true;
  return placed;
}

}  // namespace

Placed Night::PlaceRecordings(const std::vector<std::filesystem::path>& files, const NameRule& rule) {
  if (RunGoing()) return RefusedWhileRunGoes();
  for (const std::filesystem::path& file : files) {
    if (const RecordingFault fault = CheckRecording(file); fault != RecordingFault::None)
      return Placed{fault, file, 0, {}};
  }
  return Placed{RecordingFault::None, {}, AssignDroppedFiles(table_, hour_, *rows_, files, rule), {}};
}

Placed Night::ImportSeries(const std::filesystem::path& first, const NameRule& rule) {
  if (RunGoing()) return RefusedWhileRunGoes();
  if (const RecordingFault fault = CheckRecording(first); fault != RecordingFault::None)
    return Placed{fault, first, 0, {}};
  return Placed{RecordingFault::None, {}, ImportNumberedSeries(table_, hour_, *rows_, first, rule), {}};
}

Placed Night::CarryOut(const DropPlan& plan, const NameRule& rule) {
  if (RunGoing()) return RefusedWhileRunGoes();
  if (plan.action != DropAction::AutoImport && plan.action != DropAction::Place) return Placed{};
  // A file that is no recording refuses the drop whole; an import is judged
  // by its first file, the series' members by the series.
  for (const std::filesystem::path& file : plan.recordings) {
    if (const RecordingFault fault = CheckRecording(file); fault != RecordingFault::None)
      return Placed{fault, file, 0, {}};
    if (plan.action == DropAction::AutoImport) break;
  }
  Placed placed;
  placed.status = CarryOutDrop(plan, table_, hour_, *rows_, rule);
  return placed;
}

bool Night::TakeTable(TrackTable table, const NameRule& rule) {
  if (RunGoing()) return false;
  table_ = std::move(table);
  placement_.reset();
  hour_ = 0;
  return RebuildRows(rule);
}

bool Night::SetCheck(int row, bool checked) {
  if (RunGoing() || row < 0 || row >= rows_->Count()) return false;
  rows_->SetChecked(row, checked);
  return true;
}

bool Night::CheckAll(bool checked) {
  if (RunGoing()) return false;
  SetAllChecked(*rows_, checked);
  return true;
}

int Night::TrackOfExistingRow(int row) const {
  if (row < 0 || row >= rows_->Count()) return -1;
  const int t = TrackOfRow(table_, hour_, row);
  return (t >= 0 && t < static_cast<int>(table_.Entries.size())) ? t : -1;
}

bool Night::EditRow(int row, const std::filesystem::path& source, const std::string& sjisText) {
  const int t = TrackOfExistingRow(row);
  if (t < 0 || RunGoing()) return false;
  table_.Entries[static_cast<std::size_t>(t)].SourcePath = source;
  rows_->SetText(row, sjisText);
  return true;
}

std::optional<int> Night::RowWithoutRecording() const {
  return FirstCheckedRowWithoutRecording(table_, hour_, *rows_);
}

std::vector<RunItem> Night::Plan(const RunSettings& settings) const {
  return PlanRun(table_, hour_, *rows_, settings, channel_);
}

NightRunResult Night::Run(const std::vector<RunItem>& items, const RunSettings& settings, RunEncoder& encoder,
                          const RunRequest& request) {
  NightRunResult result;
  if (work_ != NightWork::None) {
    // The table and the rows are another run's, or a load's that may
    // replace them once its guide is fetched.
    result.ok = false;
    result.log.push_back(work_ == NightWork::Run ? "a run is already going" : "a guide is being loaded");
    return result;
  }
  const BusyWith running(*this, NightWork::Run);
  placement_.reset();
  result.workers = static_cast<unsigned>(
      std::max<std::size_t>(1, std::min<std::size_t>(RunExecutor::WorkersFor(request.jobs), items.size())));

  RunJournalFile journal(request.runsFolder, request.runner);
  RunProgress progress(items);
  // Set on the calling thread when the run is to end; the encoders look at
  // it between blocks.
  std::atomic<bool> stop{false};
  // The encoder outlives the run: it is told to forget both on every way out.
  struct Hooked {
    RunEncoder& encoder;
    ~Hooked() {
      encoder.ReportTo(nullptr);
      encoder.StopWhen(nullptr);
    }
  } hooked{encoder};
  encoder.ReportTo(&progress);
  encoder.StopWhen(&stop);

  RunCallbacks callbacks = request.callbacks;
  callbacks.journal = &journal;
  // The progress is of the encodes; renames show none.
  auto show = [&] {
    if (request.progress && settings.encode) request.progress(progress.Now());
  };
  callbacks.shouldStop = [&] {
    if (request.callbacks.shouldStop && request.callbacks.shouldStop()) stop = true;
    return stop.load();
  };
  if (request.callbacks.waiting)
    callbacks.waiting = [&] {
      request.callbacks.waiting();
      show();
    };
  if (request.callbacks.wake) progress.OnRise(request.callbacks.wake);
  callbacks.itemDone = [&](const RunItem& item, const ItemOutcome& outcome) {
    progress.Finished(item);
    show();
    if (request.callbacks.itemDone) request.callbacks.itemDone(item, outcome);
  };
  show();
  static_cast<RunResult&>(result) =
      RunConversion(items, settings, encoder, RunExecutor::Workers(result.workers), callbacks);
  journal.Finish();
  std::error_code ec;
  if (!journal.Path().empty() && std::filesystem::exists(journal.Path(), ec)) result.journal = journal.Path();
  result.journalProblem = journal.Problem();
  return result;
}

std::optional<JournalRun> Night::RunToUndo(const std::filesystem::path& runsFolder) const {
  return NewestRunToUndo(runsFolder);
}

UndoReport Night::Undo(const JournalRun& agreed, UndoFileSystem& fs) {
  if (RunGoing()) {
    UndoReport going;
    going.outcome = UndoReport::Outcome::RunGoing;
    return going;
  }
  UndoReport report = UndoTheRun(agreed, fs);
  if (report.outcome == UndoReport::Outcome::NothingToUndo || report.outcome == UndoReport::Outcome::RunGoing)
    return report;
  // The recordings are back under the names the rows know them by: the rows
  // keep them, whichever hour is picked next.
  if (rows_->Count() > 0) placement_ = PlacementOfRows(table_, hour_, *rows_);
  return report;
}

// ---- the guide of a channel, クリア, the hour ------------------------------------

namespace {

namespace fs = std::filesystem;

// A folder of our own below root, for a guide that is not kept; it goes
// with everything in it when the load is done.
class GuideTemporaryFolder {
 public:
  explicit GuideTemporaryFolder(const fs::path& root) {
    std::error_code ec;
    const fs::path base = root.empty() ? fs::temp_directory_path(ec) : root;
    if (ec) return;
    for (int i = 0; i < temporary_name::kAttempts && folder_.empty(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "titlesmith-guide-%08x", static_cast<unsigned>(temporary_name::RandomWord()));
      // Made here, so never one that was there before.
      if (fs::create_directory(base / name, ec)) folder_ = base / name;
    }
  }
  ~GuideTemporaryFolder() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  GuideTemporaryFolder(const GuideTemporaryFolder&) = delete;
  GuideTemporaryFolder& operator=(const GuideTemporaryFolder&) = delete;

  // The folder with the separator; empty when none could be made.
  fs::path Folder() const { return folder_.empty() ? folder_ : folder_ / ""; }

 private:
  fs::path folder_;
};

}  // namespace

ChannelLoaded Night::LoadChannel(const ChannelLoad& load, GuideFetcher& fetcher, const GuideLimits& limits) {
  using Outcome = ChannelLoaded::Outcome;
  ChannelLoaded done;
  if (work_ != NightWork::None) {
    AskLoad(load.dropped);
    done.outcome = Outcome::Asked;
    return done;
  }
  if (load.channel.empty()) return done;
  const BusyWith loading(*this, NightWork::GuideLoad);
  channel_ = load.channel;
  done.outcome = Outcome::Read;

  // The user's own file, whatever its age: never found out of date and
  // never fetched over.
  if (!load.dropped.empty()) {
    done.guide = load.dropped;
    done.read = LoadGuide(done.guide, load.rule, limits);
    return done;
  }

  // A past week's guide that is not kept is fetched for every load: a file
  // of the past guide path would stand in for every other week's guide.
  const bool kept = KeepsGuidesOnDisk(load.settings, load.week);
  done.guide = FindLocalGuide(GuideFolder(), load.channel);
  std::error_code ec;
  const bool present = kept && fs::exists(done.guide, ec);
  bool stale = false;
  if (present) {
    const fs::file_time_type modified = fs::last_write_time(done.guide, ec);
    stale = !ec && GuideIsStale(LocalDayOf(modified), load.today, load.week);
  }

  std::optional<GuideTemporaryFolder> ours;
  if (!present || stale) {
    if (!MayFetchGuide(load.settings, load.week)) {
      done.outcome = Outcome::NotFound;
      return done;
    }
    ChooseGuideSource(load.settings, load.week, load.fallback);
    fs::path folder = GuideFolder();
    if (!kept) {
      ours.emplace(load.temporaryRoot);
      folder = ours->Folder();
      if (folder.empty()) {
        done.outcome = Outcome::NoTemporaryFolder;
        return done;
      }
    } else if (!fs::is_directory(folder, ec)) {
      ForceFolder(folder);  // when it cannot be made, the fetch fails
    }
    done.guide = LocalGuidePath(folder, load.channel);
    done.fetched = true;
    const std::string address =
        GuideBaseUrl(load.settings, load.week) + GuideRemoteName(load.settings, load.week, load.channel);
    if (!fetcher.Fetch(address, done.guide)) {
      done.outcome = Outcome::FetchFailed;
      return done;
    }
  }

  // The table is replaced only by a guide read to its end that holds a
  // track: a load that ends early leaves the previous guide whole.
  done.read = LoadGuide(done.guide, load.rule, limits);
  return done;
}

bool Night::Clear() {
  if (RunGoing()) return false;
  rows_->Clear();
  channel_.clear();
  hour_ = 0;
  return true;
}

}  // namespace ts
