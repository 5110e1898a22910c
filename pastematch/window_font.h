#pragma once
#include <QFont>

class QWidget;

namespace pm {

// Every window of the program uses "ＭＳ Ｐゴシック" at a character height of
// 12 pixels (9 points on a 96 dpi screen). Where that family is not
// installed, IPA P Gothic, a proportional Japanese gothic of the same build,
// stands in for it.
QFont ProgramFont();

// Sizes a top-level window so that, with the frame of the platform the
// program was designed on (4-pixel sizing borders, 19-pixel caption), its
// outer size is width × height, and places it at left, top.
void PlaceWindow(QWidget* window, int left, int top, int width, int height);

}  // namespace pm
