#include <time.h>

#include "platform/local_time.h"

namespace ts {

std::optional<std::tm> LocalCalendar(std::time_t when) {
  std::tm local{};
  if (::localtime_s(&local, &when) != 0) return std::nullopt;
  return local;
}

std::string LocalTimeText(std::time_t when) {
  const std::optional<std::tm> local = LocalCalendar(when);
  if (!local) return {};
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*local);
  return std::string(text, n);
}

}  // namespace ts
