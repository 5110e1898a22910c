#include "window_font.h"

#include <QWidget>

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

void PlaceWindow(QWidget* window, int left, int top, int width, int height) {
  constexpr int kBorder = 4;
  constexpr int kCaption = 19;
  window->move(left, top);
  window->resize(width - 2 * kBorder, height - 2 * kBorder - kCaption);
}

}  // namespace pm
