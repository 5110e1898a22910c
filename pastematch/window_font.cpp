#include "window_font.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace pm {

QFont ProgramFont() {
  static const bool substituted = [] {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    return true;
  }();
  (void)substituted;
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  return font;
}

QPoint FitOnScreen(const QRect& area, const QRect& frame) {
  if (area.isEmpty()) return frame.topLeft();
  const int x = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
  return QPoint(x, y);
}

void PlaceWindow(QWidget* window, int left, int top, int width, int height) {
  constexpr int kBorder = 4;
  constexpr int kCaption = 19;
  // The design place on the screen that shows it (the primary one when none
  // does), moved in as far as the whole window needs: at 200 % a 1280 × 1024
  // screen is 640 × 512 of Qt's pixels.
  const QRect frame(left, top, width, height);
  const QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  window->move(screen ? FitOnScreen(screen->availableGeometry(), frame) : frame.topLeft());
  window->resize(width - 2 * kBorder, height - 2 * kBorder - kCaption);
}

void InstallQtTranslation(QApplication& app) {
  // Shipped in "translations" beside the program on Windows; Qt's own elsewhere.
  auto* translator = new QTranslator(&app);
  const QString name = QStringLiteral("qtbase_ja");
  if (translator->load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/translations")) ||
      translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace pm
