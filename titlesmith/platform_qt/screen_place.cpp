#include "platform_qt/screen_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace ts {

QPoint PlaceWithin(const QRect& area, const QRect& frame) {
  if (area.isEmpty()) return frame.topLeft();
  // The right and bottom edges first, then the left and top, so that a frame
  // too large for the area ends at its top left corner.
  const int x = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
  return QPoint(x, y);
}

namespace {

long long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// Squared distance from a point to the nearest point of a rect.
long long DistanceSquared(const QRect& area, const QPoint& p) {
  const long long dx = p.x() < area.left() ? area.left() - p.x() : p.x() > area.right() ? p.x() - area.right() : 0;
  const long long dy = p.y() < area.top() ? area.top() - p.y() : p.y() > area.bottom() ? p.y() - area.bottom() : 0;
  return dx * dx + dy * dy;
}

}  // namespace

QRect AvailableAreaFor(const QRect& frame) {
  QRect best;
  long long bestOverlap = 0;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const long long overlap = Overlap(area, frame);
    const long long distance = DistanceSquared(area, frame.topLeft());
    if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
      best = area;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  return best;
}

QPoint PlaceOnScreen(const QRect& frame) { return PlaceWithin(AvailableAreaFor(frame), frame); }

}  // namespace ts
