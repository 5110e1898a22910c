// titlesmith-cli encode IN.wav OUT.mp3: one recording through the codec path
// into a tagged RIFF "RMP3" file (or, with --id3, a plain MP3 file with ID3v2
// tags), as the main window's encode writes it.
#include <ostream>

#include "cli/commands.h"
#include "encoding/codec_encode.h"
#include "encoding/riff.h"
#include "platform/codec_manager.h"
#include "platform/sjis.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "encode IN.wav OUT.mp3 --title T --performer P [--kbps N] [--rate HZ] [--mono] [--resample]\n"
    "                [--id3]\n"
    "                  encode a PCM recording to a RIFF \"RMP3\" file tagged with title\n"
    "                  and performer (given in UTF-8, stored as Shift-JIS). Defaults:\n"
    "                  128 kbit/s, 44100 Hz, stereo; a recording at another rate is\n"
    "                  refused unless --resample. --id3 writes a plain MP3 file\n"
    "                  instead: an ID3v2 tag (title, performer, program) and an Info\n"
    "                  frame, so players give back exactly the recording's samples.\n"
    "                  OUT is written whole or not at all.\n"
    "                  Exit 0 file complete, 1 wrong usage, 2 the recording cannot be\n"
    "                  read or is not a PCM WAVE file, 3 the converter refuses, 4 OUT\n"
    "                  cannot be written.";

struct EncodeOptions {
  std::string in, out;
  bool haveTitle = false, havePerformer = false;
  std::string title, performer;  // Shift-JIS
  unsigned kbps = 128;
  std::uint32_t rate = 44100;
  bool mono = false;
  bool resample = false;
  bool id3 = false;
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
    if (a == "--title") {
      if (!value(v)) return "--title needs a text";
      o.title = sjis::FromUtf8(v);
      o.haveTitle = true;
    } else if (a == "--performer") {
      if (!value(v)) return "--performer needs a text";
      o.performer = sjis::FromUtf8(v);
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
  return std::string();
}

int RunEncode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  EncodeOptions o;
  const std::string problem = ParseEncodeArgs(args, o);
  if (!problem.empty()) {
    err << "titlesmith-cli encode: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }

  // Only PCM recordings are the command's business.
  riff::WaveInfo info;
  const riff::WaveStatus status = riff::ReadWaveInfo(std::filesystem::path(o.in), info);
  if (status != riff::WaveStatus::Ok) {
    err << "titlesmith-cli encode: " << o.in << ": cannot be read as a RIFF WAVE recording\n";
    return 2;
  }
  if (info.format.wFormatTag != kWaveFormatPcm) {
    err << "titlesmith-cli encode: " << o.in << ": not a PCM recording (format tag " << info.format.wFormatTag
        << ")\n";
    return 2;
  }

  codec::EncodeJob job;
  job.recording = o.in;
  job.destination = o.out;
  job.format = acm::Mp3Format(o.mono ? 1 : 2, o.rate, o.kbps);
  job.title = o.title;
  job.performer = o.performer;
  job.resample = o.resample;
  job.form = o.id3 ? Mp3Form::Id3Mp3 : Mp3Form::RiffRmp3;
  codec::EncodeCallbacks callbacks;
  callbacks.message = [&err](const std::string& text) { err << text << '\n'; };

  const codec::EncodeResult result = codec::EncodeRecording(job, callbacks);
  switch (result.status) {
    case codec::EncodeStatus::Ok:
      out << o.out << '\n';
      return 0;
    case codec::EncodeStatus::BadSource:
      err << "titlesmith-cli encode: " << o.in << ": " << result.detail << '\n';
      return 2;
    case codec::EncodeStatus::CannotWrite:
      err << "titlesmith-cli encode: " << o.out << ": cannot be written";
      if (!result.detail.empty()) err << " (" << result.detail << ")";
      err << '\n';
      return 4;
    case codec::EncodeStatus::CodecRefused:
      return 3;
    case codec::EncodeStatus::Stopped:  // the command never asks to stop
      break;
  }
  return 3;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"encode", kUsage, RunEncode});

}  // namespace

}  // namespace ts::cli
