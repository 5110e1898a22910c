/*
 * Asks for a folder through the prompts and ends it with a separator, so a file name can be
 * appended directly.
 */
#include "gui/guide_source/folder_chooser.h"

#include <QDir>

#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"

namespace ts {

std::optional<QString> BrowseForGuideFolder(const QString& start) {
  std::optional<QString> chosen = CurrentPrompts().ChooseFolder(kGuideFolderChooserTitle, start);
  if (!chosen) return std::nullopt;
  QString folder = QDir::toNativeSeparators(*chosen);
  // A root folder already ends with one.
  if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
  return folder;
}

}  // namespace ts
