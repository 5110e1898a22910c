// titlesmith-cli run GUIDE.pdf: the whole job of the convert button for a
// recorder without a screen. The recordings are placed on the tracks from an
// hour on (as dropped, or found from the first numbered one as the automatic
// import does), then renamed or encoded exactly as the window's run does,
// encodes spread over several threads with the lines still in row order.
#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/commands.h"
#include "encoding/mp3_library.h"
#include "encoding/output_format.h"
#include "platform/path_text.h"
#include "platform/sjis.h"
#include "recordings/conversion_run.h"
#include "recordings/night.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/recording_file.h"
#include "recordings/run_journal.h"
#include "recordings/slot_assignment.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "run GUIDE.pdf --hour N [--order performer|title] [--separator S] [--no-space] [--ext EXT]\n"
    "                [--encode acm|library] [--kbps N] [--rate HZ] [--resample] [--delete-source]\n"
    "                [--id3] [--jobs N] [--dry-run] [--] (--auto FIRST | RECORDING...)\n"
    "                  rename the recordings to their tracks' names, or encode them\n"
    "                  to MP3, as the convert button does. The recordings go on the\n"
    "                  tracks from hour N (1-based) in the order given, or with --auto\n"
    "                  from the first numbered recording and the files' times, as the\n"
    "                  automatic import finds them. Renamed files keep the recording's\n"
    "                  extension unless --ext gives one. --encode acm is the codec\n"
    "                  path (output named after the track, --rate/--resample apply),\n"
    "                  --encode library the MP3 library (output named after the row);\n"
    "                  --kbps sets the bit rate (default 128). --id3 writes plain MP3\n"
    "                  files with ID3v2 tags and an Info frame in place of RIFF\n"
    "                  \"RMP3\" files, on either path. --delete-source deletes\n"
    "                  a recording once its MP3 file is complete. --jobs N encodes up\n"
    "                  to N recordings at once (default: the number of processors).\n"
    "                  An MP3 file never replaces a recording of the run, and no\n"
    "                  recording takes the name an earlier recording of the run takes\n"
    "                  (a song the guide repeats): that recording is left as it is,\n"
    "                  counts as failed and is marked so in the plan.\n"
    "                  The recordings must be files; \"--\" ends the options.\n"
    "                  One line per recording, old -> new or the failure's log line,\n"
    "                  then the summary. --dry-run prints the plan and touches\n"
    "                  nothing; every other run leaves a journal, so that undo\n"
    "                  can take it back. --help (-h) prints this text.\n"
    "                  Exit 0 all done, 1 wrong usage, 2 guide cannot be\n"
    "                  opened, 3 the file is no guide (no track in it) or the load\n"
    "                  ended early, 4 some items failed.";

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
  bool id3 = false;
  int jobs = 0;  // 0: the number of processors
  bool dryRun = false;
  std::string autoFirst;
  std::vector<std::string> recordings;
  bool help = false;
};

std::string ParseRunArgs(const std::vector<std::string>& args, RunOptions& o) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (!optionsEnded && a == "--") {
      optionsEnded = true;  // everything after "--" is a guide or a recording, "-x.pdf" too
      continue;
    }
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      if (a.empty()) return "an empty argument";
      if (o.guide.empty())
        o.guide = a;
      else
        o.recordings.push_back(a);
      continue;
    }
    auto value = [&]() {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (IsHelpOption(a)) {
      o.help = true;
      return std::string();
    } else if (a == "--hour") {
      if (!value() || !ParseNumber(v, o.hour) || o.hour < 1) return "--hour needs a number from 1";
    } else if (a == "--order") {
      if (!value() || (v != "performer" && v != "title")) return "--order takes \"performer\" or \"title\"";
      o.rule.titleFirst = v == "title";
    } else if (a == "--separator") {
      if (!value()) return "--separator needs a text";
      o.rule.separator = sjis::FromUtf8BestFit(v);
    } else if (a == "--no-space") {
      o.rule.separatorPad.clear();
    } else if (a == "--ext") {
      if (!value()) return "--ext needs a text";
      o.rule.extension = sjis::FromUtf8BestFit(v);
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
    } else if (a == "--id3") {
      o.id3 = true;
    } else if (a == "--jobs") {
      if (!value() || !ParseNumber(v, o.jobs) || o.jobs < 1) return "--jobs needs a number from 1";
    } else if (a == "--dry-run") {
      o.dryRun = true;
    } else if (a == "--auto") {
      if (!value() || v.empty()) return "--auto needs the first recording";
      o.autoFirst = v;
    } else {
      return "unknown option " + a;
    }
  }
  if (o.guide.empty()) return "no guide given";
  if (o.hour == 0) return "--hour is needed";
  if (o.autoFirst.empty() == o.recordings.empty())
    return o.autoFirst.empty() ? "no recordings given" : "--auto takes no further recordings";
  if ((o.resample || o.rateGiven) && !(o.encode && o.path == EncodePath::Codec))
    return "--rate and --resample belong to --encode acm";
  if (o.deleteSource && !o.encode) return "--delete-source belongs to --encode";
  if (o.id3 && !o.encode) return "--id3 belongs to --encode";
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

int RunRun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RunOptions o;
  const std::string problem = ParseRunArgs(args, o);
  if (!problem.empty()) {
    err << "titlesmith-cli run: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }
  if (o.help) {
    out << "usage: titlesmith-cli " << kUsage << '\n';
    return 0;
  }

  Night night;
  if (const auto failed = ReadGuideIntoNight(o.guide, o.rule, night, err)) return *failed;
  // A guide read holds a track at least: a file without one is no guide.
  const TrackTable& table = night.Table();
  if (o.hour > table.HourCount()) {
    err << "titlesmith-cli run: the guide has " << UsableTrackCount(table) << " tracks in hours 1 to "
        << table.HourCount() << ", not hour " << o.hour << '\n';
    return 1;
  }
  // The channel as the guide is named ("401.pdf"), for the tags of the night.
  night.ChooseChannel(sjis::FromUtf8(PathToUtf8(Utf8ToPath(o.guide).stem())));
  night.ChangeHour(o.hour - 1, o.rule);

  // The recordings are placed as a drop on the window places them, and
  // refused by the same rule of what a recording is.
  if (!o.autoFirst.empty()) {
    // The series is found as a drop on the window finds it, whatever the
    // first recording's name; none found is said as the status bar says it.
    std::error_code ec;
    const std::filesystem::path first = Utf8ToPath(o.autoFirst);
    const std::filesystem::path whole = std::filesystem::absolute(first, ec);
    const Placed placed = night.ImportSeries(ec ? first : whole, o.rule);
    if (!placed.ok()) {
      err << "titlesmith-cli run: cannot read the first recording '" << o.autoFirst
          << "': " << RecordingFaultText(placed.fault) << "; nothing was done\n";
      return 1;
    }
    if (placed.count < 1) {
      err << "titlesmith-cli run: " << o.autoFirst << ": " << NoSeriesFoundText(first) << "; nothing was done\n";
      return 1;
    }
  } else {
    std::vector<std::filesystem::path> files;
    for (const std::string& r : o.recordings) {
      std::error_code ec;
      const std::filesystem::path file = Utf8ToPath(r);
      const std::filesystem::path whole = std::filesystem::absolute(file, ec);
      files.push_back(ec ? file : whole);
    }
    const Placed placed = night.PlaceRecordings(files, o.rule);
    if (!placed.ok()) {
      // Named as it was given.
      const std::size_t at = static_cast<std::size_t>(
          std::find(files.begin(), files.end(), placed.refused) - files.begin());
      err << "titlesmith-cli run: " << (at < o.recordings.size() ? o.recordings[at] : PathToUtf8(placed.refused))
          << ": " << RecordingFaultText(placed.fault) << "; nothing was done\n";
      return 1;
    }
    if (placed.count < static_cast<int>(files.size())) {
      err << "titlesmith-cli run: " << files.size() << " recordings, but only " << placed.count
          << " tracks from hour " << o.hour << " on; nothing was done\n";
      return 1;
    }
    // The recordings given are the whole job: rows left without one take no part.
    for (int r = 0; r < night.Rows().Count(); ++r) {
      const int t = TrackOfRow(table, night.Hour(), r);
      if (table.Entries[t].SourcePath.empty()) night.SetCheck(r, false);
    }
  }

  RunSettings settings;
  settings.encode = o.encode;
  settings.path = o.path;
  settings.deleteSource = o.deleteSource;
  settings.rule = o.rule;
  settings.format = FormatFor(o);
  settings.resample = o.resample;
  settings.form = o.id3 ? Mp3Form::Id3Mp3 : Mp3Form::RiffRmp3;
  const std::vector<RunItem> items = night.Plan(settings);
  if (o.dryRun) {
    for (const RunItem& item : items) out << (item.refusal.empty() ? PlannedLine(item) : item.refusal) << '\n';
    return 0;
  }

  std::shared_ptr<const mp3lib::LameLibrary> lame;
  if (o.encode && o.path == EncodePath::Library) lame = mp3lib::LameLibrary::Load();
  PlainRunEncoder encoder(lame);

  // The night keeps the journal, so that titlesmith-cli undo (or the
  // window) can take the run back.
  RunRequest request;
  request.jobs = o.jobs;
  request.runsFolder = RunsFolder();
  request.runner = "titlesmith-cli";
  request.callbacks.itemDone = [&](const RunItem& item, const ItemOutcome& outcome) {
    out << ItemReportLine(item, outcome) << '\n';
    // With several jobs the messages of different recordings follow each
    // other: every line names its recording.
    for (const std::string& m : outcome.messages)
      err << "titlesmith-cli: " << PathToUtf8(item.source) << ": " << m << '\n';
    out.flush();
  };
  const NightRunResult result = night.Run(items, settings, encoder, request);
  if (!result.journalProblem.empty())
    err << "titlesmith-cli run: the run's journal cannot be written (" << result.journalProblem
        << "); this run cannot be undone\n";
  out << (result.ok ? RunSucceededLine() : RunFailedText()) << '\n';
  return result.ok ? 0 : 4;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"run", kUsage, RunRun});

}  // namespace

}  // namespace ts::cli
