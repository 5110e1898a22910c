#include "run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "test_files.h"

namespace ts::test {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

CommandResult RunShellCommand(const std::string& commandLine) {
  namespace fs = std::filesystem;
  const fs::path errFile =
      fs::temp_directory_path() / ("ts_cmd_err_" + std::to_string(std::random_device{}()) + ".txt");
  const std::string command = commandLine + " 2>" + ShellQuote(errFile.string());

  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadBytes(errFile);
  std::error_code ec;
  fs::remove(errFile, ec);
  return result;
}

CommandResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string command = ShellQuote(program);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  return RunShellCommand(command);
}

}  // namespace ts::test
