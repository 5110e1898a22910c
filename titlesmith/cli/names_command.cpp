// titlesmith-cli names GUIDE.pdf: the target names of the recording list for
// one hour of a guide, composed by the night's rows as the main window shows
// them before any recording is assigned.
#include <ostream>

#include "cli/commands.h"
#include "platform/sjis.h"
#include "recordings/file_names.h"
#include "recordings/night.h"

namespace ts::cli {

namespace {

constexpr const char* kUsage =
    "names GUIDE.pdf [--hour N] [--order performer|title] [--separator S] [--no-space] [--ext EXT]\n"
    "                  print the file names of the recording list from hour N\n"
    "                  (1-based, default 1) on, one a line in list order, as the\n"
    "                  window composes them with no recording assigned. Defaults:\n"
    "                  performer first, separator \"-\" with a space on each side,\n"
    "                  extension \".wav\". Characters a file name cannot hold in\n"
    "                  the separator (\\ / : ; * ? \" < > |) become their full-width\n"
    "                  forms, as in the guide's texts. Exit 0 printed, 1 wrong\n"
    "                  usage (an hour the guide does not have, too), 2 guide cannot\n"
    "                  be opened, 3 the file is no guide (no track in it) or the load\n"
    "                  ended early. A guide whose name begins with \"-\" follows\n"
    "                  \"--\"; --help prints this text.";

struct NamesOptions {
  std::string guide;
  int hour = 1;
  // Starts with the rule's own defaults; the options below replace single parts of it.
  NameRule rule;
  bool help = false;
};

// Fills options from args; an empty text when they are fine, else what is wrong.
std::string ParseNamesArgs(const std::vector<std::string>& args, NamesOptions& options) {
  // Once set, every further word is taken as a guide name, even one spelled like an option.
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded) {
      if (!options.guide.empty()) return "one guide only";
      if (a.empty()) return "an empty guide name";
      options.guide = a;
      continue;
    }
    // Takes the word after the option and moves i past it, whatever that word looks like:
    // "--separator --" makes "--" the separator and does not end the options. False when the
    // option is the last word.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--") {
      optionsEnded = true;
    } else if (IsHelpOption(a)) {
      // Returns at once, so no guide is needed and later words are not checked. A mistake before
      // the help option has already returned its own text.
      options.help = true;
      return std::string();
    } else if (a == "--hour") {
      // The number is signed and its range is not known yet: "2x" is refused here, while "-1"
      // passes and is refused once the guide is read.
      if (!value(v) || !ParseNumber(v, options.hour)) return "--hour needs a number";
    } else if (a == "--order") {
      if (!value(v) || (v != "performer" && v != "title"))
        return "--order takes \"performer\" or \"title\"";
      options.rule.titleFirst = v == "title";
    } else if (a == "--separator") {
      if (!value(v)) return "--separator needs a text";
      // The rule's texts are Shift-JIS, while the command line gives UTF-8.
      options.rule.separator = sjis::FromUtf8BestFit(v);
    } else if (a == "--no-space") {
      // Empties the padding and leaves the separator alone, so this option and --separator can
      // come in either order.
      options.rule.separatorPad.clear();
    } else if (a == "--ext") {
      if (!value(v)) return "--ext needs a text";
      options.rule.extension = sjis::FromUtf8BestFit(v);
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else if (options.guide.empty() && !a.empty()) {
      options.guide = a;
    } else {
      return "one guide only";
    }
  }
  if (options.guide.empty()) return "no guide given";
  return std::string();
}

// Wrong usage and help are dealt with before the guide is read, so neither needs a readable file.
int RunNames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  NamesOptions options;
  const std::string problem = ParseNamesArgs(args, options);
  if (!problem.empty()) {
    err << "titlesmith-cli names: " << problem << "\nusage: titlesmith-cli " << kUsage << '\n';
    return 1;
  }
  if (options.help) {
    out << "usage: titlesmith-cli " << kUsage << '\n';
    return 0;
  }

  Night night;
  // The value is the exit code, and the reason is already on err.
  if (const auto failed = ReadGuideIntoNight(options.guide, options.rule, night, err)) return *failed;

  // This check has to wait for the load, because the number of hours comes from the guide. With 3
  // hours, 1 to 3 pass and become the indexes 0 to 2 below; 0 and 4 end with exit code 1 and no
  // names printed.
  if (options.hour < 1 || options.hour > night.Table().HourCount()) {
    err << "titlesmith-cli names: the guide has hours 1 to " << night.Table().HourCount() << ", not "
        << options.hour << '\n';
    return 1;
  }

  // The rows the window shows for that hour and rule.
  night.ChangeHour(options.hour - 1, options.rule);
  // Row texts are Shift-JIS and are converted for the UTF-8 output.
  for (int r = 0; r < night.Rows().Count(); ++r) out << sjis::ToUtf8(night.Rows().Text(r)) << '\n';
  return 0;
}

// Initialising this constant is what adds the command, before main looks it up; its value is not
// read.
[[maybe_unused]] const bool registered = RegisterCliCommand({"names", kUsage, RunNames});

}  // namespace

}  // namespace ts::cli
