// Figures of the encoders, each measured in this one run and printed as
// "NAME ratio: R":
//   encode ratio    the codec path's CPU time for a 3-minute 44100 Hz stereo
//                   recording at 128 kbit/s ÷ that of `lame -b 128` (same LAME)
//   resample ratio  the codec path's resampling 48000 → 44100 Hz of a 3-minute
//                   recording ÷ `sox ... rate -v 44100` (very high quality both)
//   memory ratio    peak resident memory of encoding a 60-minute recording ÷
//                   that of a 5-minute one (each in a process of its own)
//   library ratio   the MP3 library path's CPU time for the same 3-minute
//                   recording ÷ that of `lame -b 128`
//   jobs ratio      wall time of `titlesmith-cli run --encode library --jobs 2`
//                   on eight 1-minute recordings ÷ `lame -b 128` encoding them
//                   one after the other
//   id3 ratio       CPU time of the plain MP3 form (ID3v2 tag, Info frame) ÷
//                   that of the RIFF "RMP3" form, same path, same 3-minute
//                   recording: the larger of the codec path's and the library
//                   path's
//
// More figures join by adding one function to kFigures below.
//
// Usage: encode_bench [--only NAME] [--keep] (NAME as printed, e.g. "encode").
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "encoding/codec_encode.h"
#include "encoding/mp3_file.h"
#include "encoding/mp3_library.h"
#include "encoding/riff.h"
#include "guide_pdf_writer.h"
#include "run_command.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

// A 3-minute (or given) music-like recording, written once.
fs::path Music(const fs::path& p, int seconds, unsigned seed, std::uint32_t rate = 44100) {
  if (!fs::exists(p)) ts::test::WriteMusicWav(p, seconds, seed, rate);
  return p;
}

// What the figures share: a scratch folder and the recordings made once.
struct Bench {
  fs::path dir;
  int repeats = 3;  // each timing is the best of this many runs

  // A 3-minute stereo recording at rate.
  fs::path Recording(std::uint32_t rate) {
    return Music(dir / ("music" + std::to_string(rate) + ".wav"), 180, 1, rate);
  }

  // A recording of minutes of silence at 44100 Hz stereo, written sparse:
  // the file claims its length without taking the disk space.
  fs::path Silence(int minutes) {
    const fs::path p = dir / ("silence" + std::to_string(minutes) + ".wav");
    const std::uint32_t bytes = 44100u * 4 * 60 * static_cast<std::uint32_t>(minutes);
    ts::test::WavSpec spec;
    spec.seconds = 0;
    spec.declaredDataSize = bytes;
    std::string head = ts::test::WavBytes(spec);
    head.replace(4, 4, ts::test::U32Le(static_cast<std::uint32_t>(head.size() - 8 + bytes)));
    ts::test::WriteBytes(p, head);
    fs::resize_file(p, head.size() + bytes);
    return p;
  }
};

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of work done in this process.
double OwnCpu(const std::function<void()>& work) {
  const double before = CpuSeconds(RUSAGE_SELF);
  work();
  return CpuSeconds(RUSAGE_SELF) - before;
}

void MustRun(const std::string& commandLine) {
  const auto r = ts::test::RunShellCommand(commandLine);
  if (r.exitCode != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s", r.exitCode, commandLine.c_str(), r.err.c_str());
    std::exit(2);
  }
}

// CPU seconds of a program run through the shell.
double ProgramCpu(const std::string& commandLine) {
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  MustRun(commandLine);
  return CpuSeconds(RUSAGE_CHILDREN) - before;
}

double WallSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of repeats, ours and theirs taken in turn so both see the same machine.
double Ratio(int repeats, const std::function<double()>& ours, const std::function<double()>& theirs) {
  double bestOurs = 1e300, bestTheirs = 1e300;
  for (int i = 0; i < repeats; ++i) {
    bestOurs = std::min(bestOurs, ours());
    bestTheirs = std::min(bestTheirs, theirs());
  }
  std::fprintf(stderr, "  ours %.3f s, theirs %.3f s\n", bestOurs, bestTheirs);
  return bestOurs / bestTheirs;
}

void MustSucceed(const ts::codec::EncodeResult& r) {
  if (!r.ok()) {
    std::fprintf(stderr, "the codec path failed: %s (code %u)\n", r.detail.c_str(), r.code);
    std::exit(2);
  }
}

double EncodeRatio(Bench& b) {
  const fs::path in = b.Recording(44100);
  ts::codec::EncodeJob job;
  job.recording = in;
  job.destination = b.dir / "ours.mp3";
  job.title = "Title";
  job.performer = "Performer";
  const std::string lame = "lame --quiet -b 128 " + ts::test::ShellQuote(in.string()) + " " +
                           ts::test::ShellQuote((b.dir / "lame.mp3").string());
  return Ratio(
      b.repeats, [&] { return OwnCpu([&] { MustSucceed(ts::codec::EncodeRecording(job, {})); }); },
      [&] { return ProgramCpu(lame); });
}

double ResampleRatio(Bench& b) {
  const fs::path in = b.Recording(48000);
  const fs::path ours = b.dir / "ours44.wav";
  const std::string sox = "sox " + ts::test::ShellQuote(in.string()) + " " +
                          ts::test::ShellQuote((b.dir / "sox44.wav").string()) + " rate -v 44100";
  return Ratio(
      b.repeats, [&] { return OwnCpu([&] { MustSucceed(ts::codec::ResampleRecording(in, ours, 44100, {})); }); },
      [&] { return ProgramCpu(sox); });
}

// Peak resident memory (kB) of one encode in a child process.
long EncodePeakKb(const fs::path& in, const fs::path& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    ts::codec::EncodeJob job;
    job.recording = in;
    job.destination = out;
    _exit(ts::codec::EncodeRecording(job, {}).ok() ? 0 : 1);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the encode of %s failed\n", in.c_str());
    std::exit(2);
  }
  return u.ru_maxrss;
}

double MemoryRatio(Bench& b) {
  const long shortPeak = EncodePeakKb(b.Silence(5), b.dir / "five.mp3");
  const long longPeak = EncodePeakKb(b.Silence(60), b.dir / "sixty.mp3");
  std::fprintf(stderr, "  60 minutes %ld kB, 5 minutes %ld kB\n", longPeak, shortPeak);
  return static_cast<double>(longPeak) / static_cast<double>(shortPeak);
}

std::string Q(const fs::path& p) { return ts::test::ShellQuote(p.string()); }

std::shared_ptr<const ts::mp3lib::LameLibrary> LoadedLame() {
  const auto lame = ts::mp3lib::LameLibrary::Load();
  if (!lame->Loaded()) {
    std::fprintf(stderr, "the MP3 library is not there: %s\n", lame->Error().c_str());
    std::exit(2);
  }
  return lame;
}

void MustEncodeWithLibrary(const std::shared_ptr<const ts::mp3lib::LameLibrary>& lame,
                           const ts::mp3lib::LibraryJob& job) {
  ts::mp3lib::LibraryEncoder encoder(lame);
  if (!encoder.Prepare(job) || encoder.Run({}) != ts::mp3lib::LibraryError::None) {
    std::fprintf(stderr, "the library path failed: %s\n", encoder.Error().c_str());
    std::exit(2);
  }
}

double LibraryRatio(Bench& b) {
  const fs::path in = b.Recording(44100);
  const auto lame = LoadedLame();
  ts::mp3lib::LibraryJob job;
  job.source = in;
  job.destination = b.dir / "ours.mp3";
  job.info = ts::riff::TrackInfo("Title", "Performer");
  auto ours = [&] { return OwnCpu([&] { MustEncodeWithLibrary(lame, job); }); };
  const std::string theirs = "lame --quiet -b 128 " + Q(in) + " " + Q(b.dir / "lame.mp3");
  return Ratio(b.repeats, ours, [&] { return ProgramCpu(theirs); });
}

double JobsRatio(Bench& b) {
  const fs::path rec = b.dir / "night";
  fs::create_directories(rec);
  std::vector<fs::path> recordings;
  for (unsigned i = 1; i <= 8; ++i) recordings.push_back(Music(rec / ("take" + std::to_string(i) + ".wav"), 60, i));
  // A guide of eight tracks in one hour.
  std::vector<ts::guidepdf::GuideHour> hours(1);
  hours[0].heading = "1";
  for (int i = 1; i <= 8; ++i) hours[0].rows.emplace_back("Title " + std::to_string(i), "Performer");
  const fs::path guide = b.dir / "401.pdf";
  ts::guidepdf::WriteFile(guide, ts::guidepdf::WriteGuidePdf(ts::guidepdf::PagesFromHours(
                                     hours, ts::guidepdf::GuideLayout::Positional, 1, "end")));

  std::string ours = ts::test::ShellQuote(TITLESMITH_CLI) + " run " + Q(guide) + " --hour 1 --encode library --jobs 2";
  std::string theirs = "true";
  for (const fs::path& r : recordings) {
    ours += " " + Q(r);
    theirs += " && lame --quiet -b 128 " + Q(r) + " " + Q(rec / (r.stem().string() + ".lame.mp3"));
  }
  ours += " >/dev/null";
  // Wall time depends on what else the machine runs: the best of more tries,
  // and the load beside the figure.
  const double ratio = Ratio(b.repeats + 2, [&] { return WallSeconds([&] { MustRun(ours); }); },
                             [&] { return WallSeconds([&] { MustRun(theirs); }); });
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) std::fprintf(stderr, "  load average %.2f on %ld processors\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
  return ratio;
}

double Id3Ratio(Bench& b) {
  const fs::path in = b.Recording(44100);
  const auto lame = LoadedLame();
  const std::string title = "Title", performer = "Performer";
  auto codec = [&](ts::Mp3Form form) {
    ts::codec::EncodeJob job;
    job.recording = in;
    job.destination = b.dir / "form.mp3";
    job.title = title;
    job.performer = performer;
    job.form = form;
    return OwnCpu([&] { MustSucceed(ts::codec::EncodeRecording(job, {})); });
  };
  auto library = [&](ts::Mp3Form form) {
    ts::mp3lib::LibraryJob job;
    job.source = in;
    job.destination = b.dir / "form.mp3";
    job.form = form;
    job.info = ts::riff::TrackInfo(title, performer);
    return OwnCpu([&] { MustEncodeWithLibrary(lame, job); });
  };
  std::fprintf(stderr, "  codec path:\n");
  const double codecRatio = Ratio(b.repeats, [&] { return codec(ts::Mp3Form::Id3Mp3); },
                                  [&] { return codec(ts::Mp3Form::RiffRmp3); });
  std::fprintf(stderr, "  library path:\n");
  const double libraryRatio = Ratio(b.repeats, [&] { return library(ts::Mp3Form::Id3Mp3); },
                                    [&] { return library(ts::Mp3Form::RiffRmp3); });
  std::fprintf(stderr, "  codec %.3f, library %.3f\n", codecRatio, libraryRatio);
  return std::max(codecRatio, libraryRatio);
}

struct Figure {
  const char* name;  // printed as "NAME ratio: R"
  double (*measure)(Bench&);
};

const Figure kFigures[] = {
    {"encode", EncodeRatio},
    {"resample", ResampleRatio},
    {"memory", MemoryRatio},
    {"library", LibraryRatio},
    {"jobs", JobsRatio},
    {"id3", Id3Ratio},
};

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: encode_bench [--only NAME] [--keep]\n");
      return 1;
    }
  }
  Bench bench;
  bench.dir = fs::temp_directory_path() / ("encode_bench_" + std::to_string(getpid()));
  fs::create_directories(bench.dir);
  // The runs it times leave their journals in its own folder, not among the
  // user's runs that 元に戻す would take back.
  setenv("XDG_STATE_HOME", (bench.dir / "state").c_str(), 1);
  for (const Figure& f : kFigures) {
    if (!only.empty() && only != f.name) continue;
    std::fprintf(stderr, "%s ...\n", f.name);
    const double r = f.measure(bench);
    std::printf("%s ratio: %.3f\n", f.name, r);
    std::fflush(stdout);
  }
  if (!keep) fs::remove_all(bench.dir);
  return 0;
}
