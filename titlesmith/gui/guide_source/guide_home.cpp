/*
 * Picks the folder used when no guide path is set, and creates the user's data folder when a path
 * inside it is about to be used.
 */
#include "gui/guide_source/guide_home.h"

#include <QStandardPaths>
#include <system_error>

#include "app/program_location.h"
#include "guide_source/guide_location.h"
#include "platform/atomic_file.h"
#include "platform_qt/qt_text.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

fs::path UserDataFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (data.isEmpty()) return {};
  fs::path folder = QStringToPath(data);
  folder += fs::path::preferred_separator;
  return folder;
}

}  // namespace

fs::path DefaultGuideFolder() {
  const fs::path program = ProgramFolder();
  // An installed copy skips the write test altogether.
  if (!IsInstalledCopy() && FolderTakesNewFiles(program)) return program;
  const fs::path data = UserDataFolder();
  return data.empty() ? program : data;
}

void MakeDataFolderFor(const fs::path& folder) {
  const fs::path data = UserDataFolder();
  if (data.empty()) return;
  // Both paths are compared as text, without touching the disk. A folder outside data gives an
  // empty result or one starting with "..", while data itself gives "." and counts as inside.
  const fs::path relative = folder.lexically_normal().lexically_relative(data.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return;
  std::error_code ec;
  if (!fs::is_directory(data, ec)) ForceFolder(data);
}

}  // namespace ts
