#pragma once
// A moment as the user reads it: the local date and time, to the second.
// Plain C++ on POSIX, no Qt.
#include <ctime>
#include <string>

namespace ts {

// "2026-12-15 23:05:12" in the local time zone; empty when the time cannot
// be shown.
std::string LocalTimeText(std::time_t when);

}  // namespace ts
