/*
 * Looks the environment up afresh on each call; an empty variable counts as unset.
 */
#include "platform/state_folder.h"

#include <cstdlib>

namespace ts {

std::filesystem::path UserStateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative value is passed over for HOME, since its meaning would change with the current
  // folder.
  if (state && *state && std::filesystem::path(state).is_absolute()) return state;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return std::filesystem::path(home) / ".local" / "state";
}

std::string NoUserStateFolderText() { return "neither XDG_STATE_HOME nor HOME is set"; }

UserStateFolderNames UserStateFolderHelpNames() { return {"$XDG_STATE_HOME", "~/.local/state"}; }

}  // namespace ts
