#pragma once
// A moment as the user reads it: the local date and time, to the second.
// Plain C++ on POSIX, no Qt.
#include <ctime>
#include <optional>
#include <string>

namespace ts {

// The local calendar date and clock time of a moment, in the clock that was
// in force then (daylight saving included); nullopt for a moment out of the
// C library's range.
std::optional<std::tm> LocalCalendar(std::time_t when);

// "2026-12-15 23:05:12" in the local time zone; empty when the time cannot
// be shown.
std::string LocalTimeText(std::time_t when);

}  // namespace ts
