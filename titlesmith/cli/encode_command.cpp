// titlesmith-cli encode IN.wav OUT.mp3: one recording through the codec path
// into a tagged RIFF "RMP3" file (or, with --id3, a plain MP3 file with ID3v2
// tags), as the main window's encode writes it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "encoding/codec_encode.h"
#include "encoding/output_format.h"
#include "encoding/riff.h"
#include "platform/codec_manager.h"
#include "platform/file_open.h"
#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "encode IN.wav OUT.mp3 --title T --performer P [--kbps N] [--rate HZ] [--mono] [--resample]\n"
    "                [--id3]\n"
    "                  encode a PCM recording to a RIFF \"RMP3\" file tagged with title\n"
    "                  and performer, given in UTF-8 and stored as Shift-JIS (a\n"
    "                  character it cannot hold is written by its best fit, as typed\n"
    "                  names are, and named on standard error). Defaults: 128 kbit/s,\n"
    "                  44100 Hz, stereo; a recording at another rate is refused\n"
    "                  unless --resample. --id3 writes a plain MP3 file instead: an\n"
    "                  ID3v2 tag (title, performer and program, every character kept)\n"
    "                  and an Info frame, so players give back exactly the\n"
    "                  recording's samples. --kbps and --rate take what MP3 carries\n"
    "                  (the values are listed when another one is given). OUT is\n"
    "                  written whole or not at all. --help (-h) prints this text.\n"
    "                  Exit 0 file complete, 1 wrong usage, 2 the recording is\n"
    "                  missing, a folder, unreadable or not a PCM WAVE file, 3 the\n"
    "                  converter refuses it, 4 OUT (or the resampled copy beside IN)\n"
    "                  cannot be written, or the MP3 encoder is not installed.";

struct EncodeOptions {
  std::string in, out;
  bool haveTitle = false, havePerformer = false;
  std::string title, performer;  // Shift-JIS, by code page 932's best fit as typed names are
  std::string titleText, performerText;  // UTF-8 as given: the ID3v2 tag holds them whole
  unsigned kbps = 128;
  std::uint32_t rate = 44100;
  bool mono = false;
  bool resample = false;
  bool id3 = false;
  bool help = false;
};


std::string ParseEncodeArgs(const std::vector<std::string>& args, EncodeOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (IsHelpOption(a)) {
      o.help = true;
      return std::string();
    } else if (a == "--title") {
      if (!value(v)) return "--title needs a text";
      o.titleText = v;
      o.title = sjis::FromUtf8BestFit(v);
      o.haveTitle = true;
    } else if (a == "--performer") {
      if (!value(v)) return "--performer needs a text";
      o.performerText = v;
      o.performer = sjis::FromUtf8BestFit(v);
      o.havePerformer = true;
    } else if (a == "--kbps") {
      if (!value(v) || !ParseNumber(v, o.kbps) || o.kbps == 0 || o.kbps > 100000)
        return "--kbps needs a bit rate in kbit/s";
    } else if (a == "--rate") {
      if (!value(v) || !ParseNumber(v, o.rate) || o.rate == 0 || o.rate > 1000000)
        return "--rate needs a sample rate in Hz";
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--resample") {
      o.resample = true;
    } else if (a == "--id3") {
      o.id3 = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else if (o.in.empty() && !a.empty()) {
      o.in = a;
    } else if (o.out.empty() && !a.empty()) {
      o.out = a;
    } else {
      return "one recording and one output file only";
    }
  }
  if (o.in.empty() || o.out.empty()) return "a recording and an output file are needed";
  if (!o.haveTitle || !o.havePerformer) return "--title and --performer are needed";
  // Nothing is rounded to a rate MP3 has: the file gets the rate asked for
  // or is not written.
  if (const std::string rate = Mp3RateProblem(o.rate, 0); !rate.empty())
    return "--rate " + std::to_string(o.rate) + " cannot be written: " + rate;
  if (const std::string kbps = Mp3RateProblem(o.rate, o.kbps); !kbps.empty())
    return "--kbps " + std::to_string(o.kbps) + " cannot be written: " + kbps;
  return std::string();
}

// Why IN cannot be encoded before the encode starts: missing, a folder,
// unreadable, not a RIFF WAVE file (the reader's reason), not PCM. Empty when
// it can go to the converter.
std::string RecordingProblem(const std::string& in, riff::WaveInfo& info) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(Utf8ToPath(in), ec);
  if (st.type() == std::filesystem::file_type::not_found) return "no such file";
  if (ec) return "cannot be read (" + ec.message() + ")";
  if (st.type() == std::filesystem::file_type::directory) return "is a folder, not a recording";
  std::FILE* f = OpenFile(Utf8ToPath(in), "rb");
  if (!f) return std::string("cannot be read (") + std::strerror(errno) + ")";
  const riff::WaveStatus status = riff::ReadWaveInfo(f, info);
  std::fclose(f);
  if (status != riff::WaveStatus::Ok) return info.problem;
  if (info.format.wFormatTag != kWaveFormatPcm)
    return "not a PCM recording (format tag " + std::to_string(info.format.wFormatTag) + ")";
  return std::string();
}

// The RIFF tags are Shift-JIS: a character it cannot hold is written by the
// best fit (or as "?"), and the user is told which.
void SayWhatTheTagsLost(const char* what, const std::string& text, std::ostream& err) {
  const std::vector<sjis::LostCharacter> lost = sjis::CharactersNotHeld(text);
  if (lost.empty()) return;
  err << "titlesmith-cli encode: the " << what << "'s tag could not keep ";
  for (std::size_t i = 0; i < lost.size(); ++i)
    err << (i ? ", " : "") << '"' << lost[i].text << "\" (written as \"" << lost[i].writtenAs << "\")";
  err << ": Shift-JIS cannot hold " << (lost.size() == 1 ? "it" : "them") << " (--id3 keeps the text whole)\n";
}

int RunEncode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  EncodeOptions o;
  const std::string problem = ParseEncodeArgs(args, o);
  if (!problem.empty()) {
    err << "titlesmith-cli encode: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }
  if (o.help) {
    out << "usage: titlesmith-cli " << kUsage << '\n';
    return 0;
  }

  const std::string prefix = "titlesmith-cli encode: ";
  // Only PCM recordings are the command's business.
  riff::WaveInfo info;
  if (const std::string why = RecordingProblem(o.in, info); !why.empty()) {
    err << prefix << o.in << ": " << why << '\n';
    return 2;
  }

  codec::EncodeJob job;
  job.recording = Utf8ToPath(o.in);
  job.destination = Utf8ToPath(o.out);
  job.format = acm::Mp3Format(o.mono ? 1 : 2, o.rate, o.kbps);
  job.title = o.title;
  job.performer = o.performer;
  job.titleUtf8 = o.titleText;
  job.performerUtf8 = o.performerText;
  job.resample = o.resample;
  job.form = o.id3 ? Mp3Form::Id3Mp3 : Mp3Form::RiffRmp3;
  codec::EncodeCallbacks callbacks;
  std::vector<std::string> messages;  // the window's texts, said after the outcome is known
  callbacks.message = [&messages](const std::string& text) { messages.push_back(text); };

  const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
  const std::string file = result.file.empty() ? o.in : PathToUtf8(result.file);
  switch (result.status) {
    case codec::EncodeStatus::Ok:
      if (!o.id3) {
        SayWhatTheTagsLost("title", o.titleText, err);
        SayWhatTheTagsLost("performer", o.performerText, err);
      }
      out << o.out << '\n';
      return 0;
    case codec::EncodeStatus::BadSource:
      err << prefix << file << ": " << result.detail << '\n';
      return 2;
    case codec::EncodeStatus::CannotWrite:
      err << prefix << file << ": cannot be written";
      // The resampled copy lies beside the recording, not at OUT.
      if (result.file != Utf8ToPath(o.out)) err << " (the resampled copy of " << o.in << ")";
      if (!result.detail.empty()) err << ": " << result.detail;
      err << '\n';
      return 4;
    case codec::EncodeStatus::CodecRefused: {
      if (result.code == codec::kResultNoDriver) {
        err << prefix << codec::CodecResultMessage(result.code) << '\n';
        return 4;
      }
      // The window's text for a refusal speaks of sample rates whatever the
      // reason; here it stands only where the rates are what differs.
      const bool rates = info.format.nSamplesPerSec != o.rate && !o.resample;
      for (const std::string& m : messages)
        if (rates || m != codec::CodecResultMessage(codec::kResultNotPossible)) err << prefix << file << ": " << m << '\n';
      if (!result.detail.empty()) err << prefix << file << ": the converter refuses it: " << result.detail << '\n';
      return 3;
    }
    case codec::EncodeStatus::Stopped:  // the command never asks to stop
      break;
  }
  return 3;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"encode", kUsage, RunEncode});

}  // namespace

}  // namespace ts::cli
