// titlesmith-cli run GUIDE.pdf: the whole job of the convert button for a
// recorder without a screen. The recordings are placed on the tracks from an
// hour on (as dropped, or found from the first numbered one as the automatic
// import does), then renamed or encoded exactly as the window's run does,
// encodes spread over several threads with the lines still in row order.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "cli/commands.h"
#include "cli/run_codec.h"
#include "encoding/codec_encode.h"
#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "encoding/riff.h"
#include "guide_reader/guide_load.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/file_names.h"
#include "recordings/recording_list.h"
#include "recordings/slot_assignment.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "run GUIDE.pdf --hour N [--order performer|title] [--separator S] [--no-space] [--ext EXT]\n"
    "                [--encode acm|library] [--kbps N] [--rate HZ] [--resample] [--delete-source]\n"
    "                [--jobs N] [--dry-run] (--auto FIRST | RECORDING...)\n"
    "                  rename the recordings to their tracks' names, or encode them\n"
    "                  to MP3, as the convert button does. The recordings go on the\n"
    "                  tracks from hour N (1-based) in the order given, or with --auto\n"
    "                  from the first numbered recording and the files' times, as the\n"
    "                  automatic import finds them. Renamed files keep the recording's\n"
    "                  extension unless --ext gives one. --encode acm is the codec\n"
    "                  path (output named after the track, --rate/--resample apply),\n"
    "                  --encode library the MP3 library (output named after the row);\n"
    "                  --kbps sets the bit rate (default 128). --delete-source deletes\n"
    "                  a recording once its MP3 file is complete. --jobs N encodes up\n"
    "                  to N recordings at once (default: the number of processors).\n"
    "                  One line per recording, old -> new or the failure's log line,\n"
    "                  then the summary. --dry-run prints the plan and touches\n"
    "                  nothing. Exit 0 all done, 1 wrong usage, 2 guide cannot be\n"
    "                  opened, 3 the load ended early, 4 some items failed.";

struct RunOptions {
  std::string guide;
  int hour = 0;  // 1-based; 0 = not given
  NameRule rule;
  bool encode = false;
  EncodePath path = EncodePath::Codec;
  int kbps = 128;
  std::uint32_t rate = 44100;
  bool rateGiven = false;
  bool resample = false;
  bool deleteSource = false;
  int jobs = 0;  // 0: the number of processors
  bool dryRun = false;
  std::string autoFirst;
  std::vector<std::string> recordings;
};

std::string ParseRunArgs(const std::vector<std::string>& args, RunOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (a == "--hour") {
      if (!value() || !ParseNumber(v, o.hour) || o.hour < 1) return "--hour needs a number from 1";
    } else if (a == "--order") {
      if (!value() || (v != "performer" && v != "title")) return "--order takes \"performer\" or \"title\"";
      o.rule.titleFirst = v == "title";
    } else if (a == "--separator") {
      if (!value()) return "--separator needs a text";
      o.rule.separator = sjis::FromUtf8(v);
    } else if (a == "--no-space") {
      o.rule.separatorPad.clear();
    } else if (a == "--ext") {
      if (!value()) return "--ext needs a text";
      o.rule.extension = sjis::FromUtf8(v);
      o.rule.autoExt = false;
    } else if (a == "--encode") {
      if (!value() || (v != "acm" && v != "library")) return "--encode takes \"acm\" or \"library\"";
      o.encode = true;
      o.path = v == "acm" ? EncodePath::Codec : EncodePath::Library;
    } else if (a == "--kbps") {
      if (!value() || !ParseNumber(v, o.kbps) || o.kbps < 8 || o.kbps > 320) return "--kbps needs 8 to 320";
    } else if (a == "--rate") {
      if (!value() || !ParseNumber(v, o.rate) || o.rate == 0) return "--rate needs a sample rate";
      o.rateGiven = true;
    } else if (a == "--resample") {
      o.resample = true;
    } else if (a == "--delete-source") {
      o.deleteSource = true;
    } else if (a == "--jobs") {
      if (!value() || !ParseNumber(v, o.jobs) || o.jobs < 1) return "--jobs needs a number from 1";
    } else if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--auto") {
      if (!value() || v.empty()) return "--auto needs the first recording";
      o.autoFirst = v;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else if (a.empty()) {
      return "an empty argument";
    } else if (o.guide.empty()) {
      o.guide = a;
    } else {
      o.recordings.push_back(a);
    }
  }
  if (o.guide.empty()) return "no guide given";
  if (o.hour == 0) return "--hour is needed";
  if (o.autoFirst.empty() == o.recordings.empty())
    return o.autoFirst.empty() ? "no recordings given" : "--auto takes no further recordings";
  if ((o.resample || o.rateGiven) && !(o.encode && o.path == EncodePath::Codec))
    return "--rate and --resample belong to --encode acm";
  if (o.deleteSource && !o.encode) return "--delete-source belongs to --encode";
  // Nothing is rounded to a rate MP3 has. The codec path writes at --rate;
  // the library path at the recording's rate, so any MP3 bit rate goes.
  if (o.encode && o.path == EncodePath::Codec) {
    if (const std::string rate = Mp3RateProblem(o.rate, 0); !rate.empty())
      return "--rate " + std::to_string(o.rate) + " cannot be written: " + rate;
  }
  if (o.encode) {
    const std::uint32_t at = o.path == EncodePath::Codec ? o.rate : 0;
    if (const std::string kbps = Mp3RateProblem(at, static_cast<unsigned>(o.kbps)); !kbps.empty())
      return "--kbps " + std::to_string(o.kbps) + " cannot be written: " + kbps;
  }
  return std::string();
}

// The output format as the settings would hold it: the start-up record with
// the chosen rates and the block size worked out from them.
MpegLayer3WaveFormat FormatFor(const RunOptions& o) {
  MpegLayer3WaveFormat f = StartupOutputFormat();
  f.wfx.nSamplesPerSec = o.rate;
  f.wfx.nAvgBytesPerSec = static_cast<std::uint32_t>(o.kbps) * 1000 / 8;
  if (const auto block = BlockSizeFor(f.wfx.nAvgBytesPerSec, f.wfx.nSamplesPerSec)) f.nBlockSize = *block;
  return f;
}

// What the window would show for an item, kept for the item's line.
struct ItemReport {
  bool ok = false;
  std::string line;                   // UTF-8
  std::vector<std::string> messages;  // UTF-8, to standard error
};

// The two encoders of the command line, one per item, no window.
class CliEncoder final : public RunEncoder {
 public:
  CliEncoder(const RunOptions& o, const TrackTable& table, std::shared_ptr<const mp3lib::LameLibrary> lame,
             std::vector<std::string>& messages)
      : o_(o), table_(table), lame_(std::move(lame)), messages_(messages) {}

  bool EncodeCodec(const RunItem& item) override {
    return EncodeTrackWithCodec(item, table_.Entries[item.track], o_.rule, FormatFor(o_), o_.resample,
                                [this](const std::string& m) { messages_.push_back(m); });
  }

  bool EncodeLibrary(const RunItem& item) override {
    const TrackEntry& entry = table_.Entries[item.track];
    mp3lib::LibraryJob job;
    job.source = item.source;
    job.destination = LibraryTarget(item);
    job.bitRate = o_.kbps;
    job.form = mp3lib::OutputForm::RiffRmp3;
    job.info = riff::TrackInfo(entry.Title, entry.Performer);
    mp3lib::LibraryEncoder encoder(lame_);
    if (!encoder.Prepare(job)) {
      messages_.push_back("午後DLLを初期化できません (" + encoder.Error() + ")");
      return false;
    }
    if (encoder.Run({}) != mp3lib::LibraryError::None) {
      messages_.push_back("エンコード中にエラーが発生しました。 (" + encoder.Error() + ")");
      return false;
    }
    return true;
  }

 private:
  const RunOptions& o_;
  const TrackTable& table_;
  std::shared_ptr<const mp3lib::LameLibrary> lame_;
  std::vector<std::string>& messages_;
};

std::string Utf8(const std::filesystem::path& p) { return p.native(); }

// Where an item's file goes.
std::filesystem::path TargetOf(const RunItem& item, const RunOptions& o, const TrackTable& table) {
  if (!o.encode) return RenameTarget(item);
  if (o.path == EncodePath::Library) return LibraryTarget(item);
  // The codec path names its output after the track, not after the row.
  return codec::EncodeDestination(item.folder, table.Entries[item.track], o.rule);
}

ItemReport DoItem(const RunItem& item, const RunOptions& o, const TrackTable& table,
                  const std::shared_ptr<const mp3lib::LameLibrary>& lame) {
  ItemReport report;
  RunSettings settings{o.encode, o.path, o.deleteSource};
  CliEncoder encoder(o, table, lame, report.messages);
  const ItemOutcome outcome = o.encode ? EncodeItem(item, settings, encoder) : RenameItem(item);
  report.ok = outcome.ok;
  if (outcome.ok) {
    report.line = Utf8(item.source) + " -> " + Utf8(TargetOf(item, o, table));
  } else if (!outcome.logLine.empty()) {
    report.line = sjis::ToUtf8(outcome.logLine);
  } else {
    // The library path writes no log line in the window (its message box
    // says it); here the line has the codec path's shape.
    RunItem named = item;
    named.rowText = ReplaceExtension(item.rowText, ".mp3");
    report.line = sjis::ToUtf8(EncodeFailedLine(named));
  }
  return report;
}

void Print(const ItemReport& r, std::ostream& out, std::ostream& err) {
  out << r.line << '\n';
  for (const std::string& m : r.messages) err << "titlesmith-cli: " << m << '\n';
  out.flush();
}

int RunRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RunOptions o;
  const std::string problem = ParseRunArgs(args, o);
  if (!problem.empty()) {
    err << "titlesmith-cli run: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }

  TrackTable table;
  GuideLoadResult loaded;
  if (const auto failed = ReadGuideForCommand(o.guide, table, loaded, err)) return *failed;
  if (o.hour > table.HourCount() || UsableTrackCount(table) < 1) {
    err << "titlesmith-cli run: the guide has " << UsableTrackCount(table) << " tracks in hours 1 to "
        << table.HourCount() << ", not hour " << o.hour << '\n';
    return 1;
  }
  const int hour = o.hour - 1;
  RecordingRowVector rows;
  RebuildRecordingList(table, hour, o.rule, rows);

  if (!o.autoFirst.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.autoFirst, ec)) {
      err << "titlesmith-cli run: cannot read the first recording '" << o.autoFirst << "'\n";
      return 1;
    }
    DetectNumberedRecordings(table, hour, rows, std::filesystem::absolute(o.autoFirst, ec), o.rule);
  } else {
    std::vector<std::filesystem::path> files;
    for (const std::string& r : o.recordings) {
      std::error_code ec;
      files.push_back(std::filesystem::absolute(r, ec));
    }
    const int placed = AssignDroppedFiles(table, hour, rows, files, o.rule);
    if (placed < static_cast<int>(files.size())) {
      err << "titlesmith-cli run: " << files.size() << " recordings, but only " << placed
          << " tracks from hour " << o.hour << " on; nothing was done\n";
      return 1;
    }
    // The recordings given are the whole job: rows left without one take no part.
    for (int r = 0; r < rows.Count(); ++r) {
      const int t = TrackOfRow(table, hour, r);
      if (table.Entries[t].SourcePath.empty()) rows.SetChecked(r, false);
    }
  }

  const std::vector<RunItem> items = RunItems(table, hour, rows);
  if (o.dryRun) {
    for (const RunItem& item : items) out << Utf8(item.source) << " -> " << Utf8(TargetOf(item, o, table)) << '\n';
    return 0;
  }

  std::shared_ptr<const mp3lib::LameLibrary> lame;
  if (o.encode && o.path == EncodePath::Library) lame = mp3lib::LameLibrary::Load();

  bool ok = true;
  if (!o.encode) {
    // Renames one after the other: of two rows with one name, the first wins.
    for (const RunItem& item : items) {
      const ItemReport r = DoItem(item, o, table, lame);
      ok = ok && r.ok;
      Print(r, out, err);
    }
  } else {
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers =
        std::min<std::size_t>(items.size(), o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : processors);
    std::vector<std::optional<ItemReport>> done(items.size());
    std::mutex m;
    std::condition_variable cv;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
          ItemReport r = DoItem(items[i], o, table, lame);
          std::lock_guard lock(m);
          done[i] = std::move(r);
          cv.notify_all();
        }
      });
    }
    // The lines come out in row order, each as soon as it and those before it are done.
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return done[i].has_value(); });
      const ItemReport r = std::move(*done[i]);
      lock.unlock();
      ok = ok && r.ok;
      Print(r, out, err);
    }
    for (std::thread& t : threads) t.join();
  }
  out << (ok ? "変換は全て正常に終了しました" : "エラーがありました") << '\n';
  return ok ? 0 : 4;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"run", kUsage, RunRun});

}  // namespace

}  // namespace ts::cli
