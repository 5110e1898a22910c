#include "platform_qt/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ts {
namespace {

bool DesktopOpen(const QString& target) {
  if (target.isEmpty()) return false;
  // A path that exists is a local file or folder; anything with a scheme
  // (http:, https:, mailto:) is an address.
  QUrl url;
  if (QFileInfo::exists(target))
    url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  else
    url = QUrl(target, QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

ShellOpener& Opener() {
  static ShellOpener opener;
  return opener;
}

}  // namespace

bool ShellOpen(const QString& target, QWidget* /*owner*/) {
  if (Opener()) return Opener()(target);
  return DesktopOpen(target);
}

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace ts
