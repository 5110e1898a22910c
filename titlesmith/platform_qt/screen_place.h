#pragma once
// Where a window the program places itself opens: wholly on the screen that
// holds it. At 200 % a 1280 × 1024 screen is 640 × 512 of Qt's pixels, and
// the main window's design place (192, 107) or a place stored at 100 % would
// put its right-hand buttons past the screen's edge.
#include <QPoint>
#include <QRect>

namespace ts {

// The top left corner of `frame` (the place wanted, the outer size) moved
// into `area` just enough for the whole frame to fit: unchanged when it
// fits, and never above or left of the area (a window larger than the area
// keeps its top left corner in it).
QPoint PlaceWithin(const QRect& area, const QRect& frame);

// The available area (the screen less its panels) of the screen that holds
// `frame`: the one that shows most of it, or, when none shows any of it,
// the one nearest its top left corner. An empty rect when there is no screen.
QRect AvailableAreaFor(const QRect& frame);

// Both together: where a window of frame `frame` opens.
QPoint PlaceOnScreen(const QRect& frame);

}  // namespace ts
