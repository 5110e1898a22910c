#pragma once
// The running version, as the about box shows it, the version check compares
// it and the MP3 files name the program that wrote them. Core: plain
// constants that the windows, the encoders and titlesmith-cli all use.
#include <string_view>

namespace ts {

inline constexpr std::string_view kVersionText = "1.2 Preview Release";
// "Kirivox Renamer v" + the version: the about box's first line and the
// "ISFT" tag of every MP3 file.
inline constexpr std::string_view kProgramText = "Kirivox Renamer v1.2 Preview Release";

}  // namespace ts
