// The part of local_time.h that is the same on every system: the text of a
// moment, from the calendar each system's half gives.
#include <ctime>

#include "platform/local_time.h"

namespace ts {

std::string LocalTimeText(std::time_t when) {
  const std::optional<std::tm> local = LocalCalendar(when);
  if (!local) return {};
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*local);
  return std::string(text, n);
}

}  // namespace ts
