#include "cli/commands.h"

#include <algorithm>
#include <memory>

namespace ts::cli {

namespace {

// Built on first use: commands register from static initialisers of other
// files, whose order is not known.
std::vector<std::unique_ptr<CliCommand>>& Registry() {
  static std::vector<std::unique_ptr<CliCommand>> registry;
  return registry;
}

}  // namespace

bool RegisterCliCommand(CliCommand command) {
  if (FindCliCommand(command.name)) return false;
  Registry().push_back(std::make_unique<CliCommand>(std::move(command)));
  return true;
}

std::vector<const CliCommand*> RegisteredCliCommands() {
  std::vector<const CliCommand*> list;
  for (const auto& c : Registry()) list.push_back(c.get());
  std::sort(list.begin(), list.end(),
            [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
  return list;
}

const CliCommand* FindCliCommand(const std::string& name) {
  for (const auto& c : Registry())
    if (c->name == name) return c.get();
  return nullptr;
}

}  // namespace ts::cli
