#include <stdlib.h>

#include "platform/state_folder.h"

namespace ts {

std::filesystem::path UserStateFolder() {
  // The wide environment: the folder's name may hold any character.
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return {};
  std::filesystem::path folder(local);
  return folder.is_absolute() ? folder : std::filesystem::path();
}

std::string NoUserStateFolderText() { return "LOCALAPPDATA is not set"; }

UserStateFolderNames UserStateFolderHelpNames() { return {"%LOCALAPPDATA%", ""}; }

}  // namespace ts
