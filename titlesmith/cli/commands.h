#pragma once
// The commands of titlesmith-cli. Each command file registers itself from a
// static initialiser, so a new command joins the program without touching
// main.cpp:
//
//   namespace {
//   const bool registered = ts::cli::RegisterCliCommand({
//       "names", "names GUIDE.pdf [options]   what the command does",
//       [](const std::vector<std::string>& args, std::ostream& out,
//          std::ostream& err) -> int { ... }});
//   }
//
// args holds the words after the command name. The return value is the
// program's exit code (1 for wrong usage, by convention).
#include <charconv>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "guide_reader/guide_load.h"
#include "recordings/night.h"

namespace ts::cli {

struct CliCommand {
  std::string name;   // the first word on the command line
  std::string usage;  // one or more lines shown by --help, starting with the name
  std::function<int(const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err)>
      run;
};

// A whole decimal number and nothing else (no sign for an unsigned T, no
// spaces, no trailing text).
template <typename T>
bool ParseNumber(const std::string& text, T& into) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, into);
  return ec == std::errc() && ptr == end;
}

// "--help" or "-h": the command prints its usage on standard output and
// exits 0.
inline bool IsHelpOption(const std::string& word) { return word == "--help" || word == "-h"; }

// Adds a command; false when a command of that name is already registered
// (the first one stays).
bool RegisterCliCommand(CliCommand command);

// The registered commands, sorted by name.
std::vector<const CliCommand*> RegisteredCliCommands();

// The command of that name, or nullptr.
const CliCommand* FindCliCommand(const std::string& name);

// Reads a guide into table exactly as a load does, for the commands that
// start from one: a failing stream is one line on err and the reading goes
// on. Returns nullopt when the guide was read, else the exit code after the
// reason went to err (2 the guide cannot be opened, 3 the file is no guide
// (no track in it) or the load ended early).
std::optional<int> ReadGuideForCommand(const std::string& path, TrackTable& table, GuideLoadResult& result,
                                       std::ostream& err);
// The same into a night (Night::LoadGuide): its rows are then the first
// hour's.
std::optional<int> ReadGuideIntoNight(const std::string& path, const NameRule& rule, Night& night,
                                      std::ostream& err);
// Why a file read to its end is no guide, as the commands say it.
std::string NotAGuideText(GuideLoadResult::NotAGuide why);

}  // namespace ts::cli
