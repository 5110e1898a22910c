#pragma once
#include <QFont>
#include <QPoint>
#include <QRect>

class QApplication;
class QWidget;

namespace pm {

// Every window of the program uses "ＭＳ Ｐゴシック" at a character height of
// 12 pixels (9 points on a 96 dpi screen). Where that family is not
// installed, IPA P Gothic, a proportional Japanese gothic of the same build,
// stands in for it.
QFont ProgramFont();

// Sizes a top-level window so that, with the frame of the platform the
// program was designed on (4-pixel sizing borders, 19-pixel caption), its
// outer size is width × height, and places it at left, top, or moved in
// just enough for the whole window to be on the screen.
void PlaceWindow(QWidget* window, int left, int top, int width, int height);

// The top left corner of `frame` moved into `area` just enough for the whole
// frame to fit; never above or left of the area.
QPoint FitOnScreen(const QRect& area, const QRect& frame);

// Qt's own texts (a text box's menu, the message box's buttons) in Japanese
// like the program's, whatever the desktop's language: Qt's translation from
// Debian's qt6-translations-l10n. Without it they stay English.
void InstallQtTranslation(QApplication& app);

}  // namespace pm
