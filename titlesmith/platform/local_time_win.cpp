/*
 * Breaks a moment into local calendar fields; localtime_s returns nonzero on failure.
 */
#include <time.h>

#include "platform/local_time.h"

namespace ts {

std::optional<std::tm> LocalCalendar(std::time_t when) {
  std::tm local{};
  if (::localtime_s(&local, &when) != 0) return std::nullopt;
  return local;
}

}  // namespace ts
