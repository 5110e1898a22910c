#include "app/program_location.h"

#include <QCoreApplication>
#include <system_error>

#include "platform_qt/qt_text.h"

namespace ts {

namespace {
std::filesystem::path& ProgramFileForTesting() {
  static std::filesystem::path file;
  return file;
}
}  // namespace

std::filesystem::path ProgramFile() {
  if (!ProgramFileForTesting().empty()) return ProgramFileForTesting();
  // Through the one QString-to-path helper: a narrow string would be read in
  // the ANSI code page on Windows.
  return QStringToPath(QCoreApplication::applicationFilePath());
}

std::filesystem::path ProgramFolder() {
  std::filesystem::path folder = ProgramFile().parent_path();
  folder += std::filesystem::path::preferred_separator;
  return folder;
}

void SetProgramFileForTesting(const std::filesystem::path& file) { ProgramFileForTesting() = file; }

std::filesystem::path InstalledEntryFromProgramFolder() { return TITLESMITH_DESKTOP_ENTRY_FROM_BINDIR; }

bool IsInstalledCopy() {
  std::error_code ec;
  return std::filesystem::is_regular_file(ProgramFile().parent_path() / InstalledEntryFromProgramFolder(), ec);
}

}  // namespace ts
