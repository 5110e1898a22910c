#pragma once
// Paths as text, whole: UTF-8 for titlesmith-cli and the conversion run's
// log, and the text behind PathToQString in the windows. Paths are the file
// system's, not Shift-JIS: a folder named «été 🎵» is shown as it is, never
// squeezed through code page 932. Plain C++, core.
#include <filesystem>
#include <string>
#include <string_view>

namespace ts {

std::string PathToUtf8(const std::filesystem::path& p);
std::filesystem::path Utf8ToPath(std::string_view utf8);

}  // namespace ts
