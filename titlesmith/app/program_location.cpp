#include "app/program_location.h"

#include <QCoreApplication>
#include <QStandardPaths>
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

std::filesystem::path InstalledSignFromProgramFolder() {
#ifdef _WIN32
  // packaging/windows/titlesmith.nsi writes it; an unpacked zip has none.
  return "Uninstall.exe";
#else
  return TITLESMITH_DESKTOP_ENTRY_FROM_BINDIR;
#endif
}

bool IsInstalledCopy() {
  std::error_code ec;
  return std::filesystem::is_regular_file(ProgramFile().parent_path() / InstalledSignFromProgramFolder(), ec);
}

std::filesystem::path UserSettingsFolder() {
#ifdef _WIN32
  // Qt's configuration folder on Windows is the local profile, and names
  // the folder after whatever the application's name is; the settings of
  // this program have their own fixed place in the roaming one.
  const QString appData = qEnvironmentVariable("APPDATA");
  if (appData.isEmpty()) return {};
  const std::filesystem::path root = QStringToPath(appData);
  return root.is_absolute() ? root / L"Kirivox Renamer" : std::filesystem::path();
#else
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return config.isEmpty() ? std::filesystem::path() : QStringToPath(config);
#endif
}

}  // namespace ts
