// titlesmith-cli guide GUIDE.pdf: reads a guide exactly as a load does and
// prints the track table as JSON.
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/json.h"
#include "guide_reader/guide_load.h"
#include "platform/sjis.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "guide GUIDE.pdf   read a programme guide as Titlesmith does and print its\n"
    "                  track table as one JSON object: {\"layout\", \"tracks\": [{\"title\",\n"
    "                  \"performer\"}], \"hours\": [{\"start\", \"label\"}]}. A failing\n"
    "                  stream is reported on stderr and the reading goes on.\n"
    "                  Exit 0 read, 1 wrong usage, 2 guide cannot be opened,\n"
    "                  3 the file is no guide (empty, not a PDF, cut off, no track\n"
    "                  in it) or the load ended early (no JSON then). A guide whose\n"
    "                  name begins with \"-\" follows \"--\"; --help prints this text.";

// The words are scanned to the end before a guide is opened. A later problem replaces an earlier
// one, and a help option returns from inside the loop, so "--x --help" prints the usage and exits
// 0.
int RunGuide(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string path;
  std::string problem;
  bool optionsEnded = false;
  for (const std::string& a : args) {
    // The first "--" is dropped and what follows is taken as a name: "-- -a.pdf" reads the guide
    // "-a.pdf".
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsHelpOption(a)) {
      out << "usage: titlesmith-cli " << kUsage << '\n';
      // A lone "-" is one character long, so it is not an option but a guide name.
      return 0;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
    } else if (!path.empty() || a.empty()) {
      problem = a.empty() ? "an empty guide name" : "one guide only";
    } else {
      path = a;
    }
  }
  // An earlier problem is kept, so an unknown option is not reported as a missing guide.
  if (problem.empty() && path.empty()) problem = "no guide given";
  if (!problem.empty()) {
    err << "titlesmith-cli guide: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }
  TrackTable table;
  GuideLoadResult result;
  if (const auto failed = ReadGuideForCommand(path, table, result, err)) return *failed;

  // The object is collected here and written to out in one piece once it is complete.
  std::ostringstream json;
  json << "{\"layout\": " << (result.layout == Layout::Array ? "\"array\"" : "\"positional\"")
       << ", \"tracks\": [";
  for (int i = 0; i < table.TrackCount; ++i) {
    const TrackEntry& e = table.Entries[static_cast<std::size_t>(i)];
    if (i > 0) json << ", ";
    // The conversion must come before the quoting: the second byte of a Shift-JIS character can be
    // 0x5c, which JsonQuote would escape as a backslash in the middle of the character.
    json << "{\"title\": " << JsonQuote(sjis::ToUtf8(e.Title))
         << ", \"performer\": " << JsonQuote(sjis::ToUtf8(e.Performer)) << '}';
  }
  json << "], \"hours\": [";
  // Stops at the shorter of the two: with 3 hours and 2 labels, two entries are printed.
  for (int h = 0; h < table.HourCount() && static_cast<std::size_t>(h) < table.HourLabel.size(); ++h) {
    if (h > 0) json << ", ";
    json << "{\"start\": " << table.HourStart[static_cast<std::size_t>(h)]
         << ", \"label\": " << JsonQuote(sjis::ToUtf8(table.HourLabel[static_cast<std::size_t>(h)])) << '}';
  }
  json << "]}\n";
  out << json.str();
  return 0;
}

[[maybe_unused]] const bool registered = RegisterCliCommand({"guide", kUsage, RunGuide});

}  // namespace

}  // namespace ts::cli
