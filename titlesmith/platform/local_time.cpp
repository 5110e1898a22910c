/*
 * Breaks a moment into local calendar fields through localtime_r, without shared storage.
 */
#include "platform/local_time.h"

#include <time.h>

namespace ts {

std::optional<std::tm> LocalCalendar(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace ts
