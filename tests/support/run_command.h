#pragma once
// Runs a command line through the shell and collects what it prints, for
// the tests that run titlesmith-cli as a user would.
#include <string>
#include <vector>

namespace ts::test {

struct CommandResult {
  int exitCode = -1;  // -1 when the command could not be run or did not exit
  std::string out;    // standard output
  std::string err;    // standard error
};

// A command line as the shell reads it (quote what needs it).
CommandResult RunShellCommand(const std::string& commandLine);

// The program with its arguments, each quoted for the shell.
CommandResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// A text as one shell word.
std::string ShellQuote(const std::string& s);

}  // namespace ts::test
