#include "platform/path_text.h"

namespace ts {

// Through the path's own UTF-8 form rather than native(): native() is wide
// on Windows, where the core and titlesmith-cli are meant to build too.
std::string PathToUtf8(const std::filesystem::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::filesystem::path Utf8ToPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace ts
