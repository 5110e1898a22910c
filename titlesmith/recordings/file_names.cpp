#include "recordings/file_names.h"

#include "guide_reader/track_rules.h"
#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts {

namespace {

bool IsPathSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The extension rule on bytes. Shift-JIS names are walked by characters;
// native paths are UTF-8, whose multi-byte sequences never contain an ASCII
// byte, so a plain byte walk is right for them.
std::size_t ExtensionPosIn(std::string_view s, bool sjisWalk) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i = sjisWalk ? sjis::NextChar(s, i) : i + 1) {
    if (sjisWalk && sjis::IsLeadByte(static_cast<unsigned char>(s[i]))) continue;
    if (IsPathSeparator(s[i]))
      dot = std::string_view::npos;
    else if (s[i] == '.')
      dot = i;
  }
  return dot;
}

}  // namespace

std::size_t ExtensionPos(std::string_view sjisName) { return ExtensionPosIn(sjisName, true); }

std::string ExtensionOf(std::string_view sjisName) {
  const std::size_t dot = ExtensionPos(sjisName);
  return dot == std::string_view::npos ? std::string() : std::string(sjisName.substr(dot));
}

std::string NativeExtensionOf(const std::filesystem::path& path) {
  const std::string s = PathToUtf8(path);
  const std::size_t dot = ExtensionPosIn(s, false);
  return dot == std::string::npos ? std::string() : s.substr(dot);
}

std::string ExtensionOfPath(const std::filesystem::path& path) {
  return sjis::FromUtf8(NativeExtensionOf(path));
}

std::string ReplaceExtension(std::string_view sjisName, std::string_view sjisExt) {
  const std::size_t dot = ExtensionPos(sjisName);
  std::string out(sjisName.substr(0, dot == std::string_view::npos ? sjisName.size() : dot));
  out.append(sjisExt);
  return out;
}

std::string ComposeTargetName(const TrackEntry& track, const NameRule& rule) {
  const std::string extension = (rule.autoExt && !track.SourcePath.empty())
                                    ? ExtensionOfPath(track.SourcePath)
                                    : rule.extension;
  // A "/" typed as the separator would make the name a path into a folder
  // that is not there, and the run would fail on every row: the separator's
  // characters that a file name cannot hold become their full-width forms,
  // as the guide reader does for the guide's texts.
  std::string separator = rule.separator;
  MapForbiddenCharacters(separator);
  const std::string& first = rule.titleFirst ? track.Title : track.Performer;
  const std::string& second = rule.titleFirst ? track.Performer : track.Title;
  std::string name;
  name.reserve(first.size() + second.size() + separator.size() +
               2 * rule.separatorPad.size() + extension.size());
  name += first;
  name += rule.separatorPad;
  name += separator;
  name += rule.separatorPad;
  name += second;
  name += extension;
  return name;
}

}  // namespace ts
