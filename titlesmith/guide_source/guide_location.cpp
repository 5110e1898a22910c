#include "guide_source/guide_location.h"

#include <ctime>
#include <system_error>

#include "platform/local_time.h"
#include "platform/path_text.h"
#include "platform/sjis.h"

namespace ts {
namespace fs = std::filesystem;

namespace {

// Folder texts are joined as texts, not as path components: a guide path
// typed without its trailing separator runs straight into what follows
// ("past" + "20011203"), exactly as the user's text says.
fs::path Join(const fs::path& folder, std::string_view sjisText, bool withSeparator) {
  fs::path joined = folder;
  joined += Utf8ToPath(sjis::ToUtf8(sjisText));  // += joins the texts, / would add a separator
  if (withSeparator) joined += fs::path::preferred_separator;
  return joined;
}

const fs::path& OrProgramFolder(const fs::path& folder, const fs::path& programFolder) {
  return folder.empty() ? programFolder : folder;
}

}  // namespace

fs::path WorkOutGuideFolder(const GuideSettings& settings, const GuideWeek& week, const fs::path& programFolder) {
  if (week.IsPast()) {
    const fs::path& base = OrProgramFolder(settings.PastPath, programFolder);
    return settings.SaveLocal ? Join(base, week.text, true) : base;
  }
  const fs::path& base = OrProgramFolder(settings.PdfPath, programFolder);
  if (week.IsLast()) return Join(base, kLastWeekFolder, true);
  return base;
}

std::string GuideBaseUrl(const GuideSettings& settings, const GuideWeek& week) {
  if (week.IsPast()) return settings.PastBase;
  if (week.IsLast()) return settings.LastBase;
  return settings.NowBase;
}

std::string GuideRemoteName(const GuideSettings& settings, const GuideWeek& week, std::string_view channel) {
  if (!week.IsPast()) return std::string(channel) + ".pdf";
  std::string name = settings.PdfName;
  ReplaceEvery(name, "%date%", week.text);
  ReplaceEvery(name, "%channel%", channel);
  return name;
}

bool MayFetchGuide(const GuideSettings& settings, const GuideWeek& week) {
  return !week.IsRememberedPast() || settings.PastDownload;
}

bool KeepsGuidesOnDisk(const GuideSettings& settings, const GuideWeek& week) {
  return !week.IsPast() || settings.SaveLocal;
}

fs::path LocalGuidePath(const fs::path& folder, std::string_view channel) {
  std::string name(channel);
  name += ".pdf";
  return Join(folder, name, false);
}

fs::path FindLocalGuide(const fs::path& folder, std::string_view channel) {
  const fs::path exact = LocalGuidePath(folder, channel);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  // The names on disk are native (UTF-8); the channel's name is Shift-JIS.
  const std::string wanted = std::string(channel) + ".pdf";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (sjis::EqualsIgnoringAsciiCase(sjis::FromUtf8(PathToUtf8(it->path().filename())), wanted)) return it->path();
  }
  return exact;
}

bool ReplaceFirst(std::string& text, std::string_view pattern, std::string_view value) {
  if (pattern.empty()) return false;
  const std::size_t at = sjis::Find(text, pattern);
  if (at == std::string::npos) return false;
  text.replace(at, pattern.size(), value);
  return true;
}

int ReplaceEvery(std::string& text, std::string_view pattern, std::string_view value) {
  if (pattern.empty()) return 0;
  int count = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = sjis::Find(text, pattern, from);
    if (at == std::string::npos) return count;
    text.replace(at, pattern.size(), value);
    from = at + value.size();
    ++count;
  }
}

bool ForceFolder(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directory(folder, ec);
  if (!ec && fs::is_directory(folder, ec)) return true;

  // The parent is the path without its last component; a trailing separator
  // is dropped first so that "a/b/" has the parent "a".
  fs::path trimmed = folder;
  while (!trimmed.has_filename() && trimmed.has_relative_path()) trimmed = trimmed.parent_path();
  const fs::path parent = trimmed.parent_path();
  if (parent.empty() || parent == trimmed) return false;  // a root, or nothing left
  if (!ForceFolder(parent)) return false;
  fs::create_directory(trimmed, ec);
  return fs::is_directory(trimmed, ec);
}

LocalDay MondayOnOrBefore(LocalDay day) {
  const std::chrono::weekday wd{day};
  return day - (wd - std::chrono::Monday);  // weekday difference is 0..6, Sunday gives 6
}

LocalDay LocalDayOf(std::chrono::system_clock::time_point t) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  const std::optional<std::tm> local = LocalCalendar(seconds);
  if (!local) {
    // Out of the C library's range: the UTC day is the best we can say.
    return LocalDay{std::chrono::floor<std::chrono::days>(t).time_since_epoch()};
  }
  const std::chrono::year_month_day ymd{std::chrono::year{local->tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local->tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local->tm_mday)}};
  return LocalDay{ymd};
}

LocalDay LocalDayOf(fs::file_time_type t) {
  return LocalDayOf(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(t)));
}

bool GuideIsStale(LocalDay modified, LocalDay today, const GuideWeek& week) {
  if (week.IsPast()) return false;
  return MondayOnOrBefore(modified) != MondayOnOrBefore(today);
}

}  // namespace ts
