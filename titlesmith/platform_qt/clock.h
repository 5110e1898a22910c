#pragma once
// "Now" for the whole program. Tests set a fixed time; the program uses the
// system clock.
#include <QDateTime>
#include <optional>

namespace ts {

// Local date and time now.
QDateTime Now();
// Fixes "now" (tests); nullopt returns to the system clock.
void SetNowForTesting(std::optional<QDateTime> fixed);

}  // namespace ts
