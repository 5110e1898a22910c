// titlesmith-cli: Titlesmith's rules on the command line, built on the core
// alone. Each command lives in its own file and registers itself.
#include <iostream>
#include <string>
#include <vector>

#include "version_text.h"
#include "cli/commands.h"
#include "platform/program_args.h"

namespace {

void PrintHelp(std::ostream& out) {
  out << "Usage: titlesmith-cli COMMAND [ARGUMENTS]\n"
         "       titlesmith-cli --help\n"
         "       titlesmith-cli --version\n"
         "\n"
         "Commands:\n";
  for (const ts::cli::CliCommand* c : ts::cli::RegisteredCliCommands()) {
    // Usage texts may span several lines; every line is indented.
    std::string usage = c->usage;
    std::size_t start = 0;
    while (start <= usage.size()) {
      std::size_t end = usage.find('\n', start);
      if (end == std::string::npos) end = usage.size();
      if (end > start) out << "  " << usage.substr(start, end - start) << '\n';
      start = end + 1;
    }
  }
  out << "\nTexts are printed in UTF-8.\n";
}

// One line in the form the manual page generator and packaging tools read:
// program, package, version.
void PrintVersion(std::ostream& out) { out << "titlesmith-cli (Titlesmith) " << ts::kVersionText << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  ts::UseUtf8Console();
  std::vector<std::string> args = ts::Utf8Arguments(argc, argv);
  if (args.empty()) {
    PrintHelp(std::cerr);
    return 1;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return 0;
  }
  if (args[0] == "--version") {
    PrintVersion(std::cout);
    return 0;
  }
  const ts::cli::CliCommand* command = ts::cli::FindCliCommand(args[0]);
  if (!command) {
    std::cerr << "titlesmith-cli: unknown command '" << args[0] << "'\n\n";
    PrintHelp(std::cerr);
    return 1;
  }
  args.erase(args.begin());
  int code = command->run(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
