#pragma once
// Where the guide of a channel and week lies on disk, when a local copy is
// out of date, and where a missing guide is fetched from.
//
// Everything here takes plain values read from the controls at the moment of
// the call (GuideSettings, GuideWeek) and touches the file system only where
// the name says so (ForceFolder, FindLocalGuide, LocalDayOf a file time). Texts are Shift-JIS byte
// strings; folders are paths. A folder used as a prefix ends with the native
// separator; nothing here adds one to a folder the user typed without it.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace ts {

// Addresses the guide settings dialog starts with. The service's real server
// is not ours to name, so the defaults point at a reserved example domain;
// users put their own server in the dialog.
inline constexpr std::string_view kDefaultNowBase = "http://www.kirivox.example/weekly/proglist/";
inline constexpr std::string_view kDefaultLastBase = "http://www.kirivox.example/weekly/proglist2/";
inline constexpr std::string_view kDefaultPastBase = "http://www.kirivox.example/hack/kirivoxpdf/";
inline constexpr std::string_view kDefaultPdfName = "%date%/%date%_%channel%.pdf";

// The name of last week's subfolder below the current week's folder.
inline constexpr std::string_view kLastWeekFolder = "LastWeek";

// The guide settings as the controls hold them: the main window's guide path
// and the six settings of the guide settings dialog.
struct GuideSettings {
  std::filesystem::path PdfPath;  // main window Edit1: the current week's guides
  std::string NowBase{kDefaultNowBase};    // the dialog's Edit1
  std::string LastBase{kDefaultLastBase};  // the dialog's Edit2
  bool PastDownload = true;                // the dialog's CheckBox1
  std::string PastBase{kDefaultPastBase};  // the dialog's Edit3
  std::string PdfName{kDefaultPdfName};    // the dialog's Edit4, a pattern with %date% and %channel%
  bool SaveLocal = true;                   // the dialog's CheckBox2
  std::filesystem::path PastPath;          // the dialog's Edit5
};

// The week chosen in ComboBox5: item 0 the current week, item 1 last week,
// item 2 "過去" (the way into the date dialog), items 3 and on remembered past
// weeks whose text is their Monday as yyyymmdd. No selection (-1) counts as
// the current week.
struct GuideWeek {
  int index = 0;
  std::string text;  // the item's text; the date text of a past week

  bool IsCurrent() const { return index <= 0; }
  bool IsLast() const { return index == 1; }
  bool IsPast() const { return index >= 2; }
  bool IsRememberedPast() const { return index >= 3; }

  static GuideWeek Current() { return {0, {}}; }
  static GuideWeek Last() { return {1, {}}; }
  // A remembered past week (item 3 or later) named by its Monday, "yyyymmdd".
  static GuideWeek Past(std::string date, int index = 3) { return {index, std::move(date)}; }
};

// The folder that holds the guides of the week. programFolder is the
// program's own folder with a trailing separator; it stands in for an empty
// guide path.
//   current week: PdfPath, or the program folder when it is empty
//   last week:    the same followed by "LastWeek" and a separator
//   past week:    PastPath (or the program folder), followed by the week's
//                 date text and a separator when SaveLocal is on
std::filesystem::path WorkOutGuideFolder(const GuideSettings& settings, const GuideWeek& week,
                                         const std::filesystem::path& programFolder);

// The base address guides of the week are fetched from.
std::string GuideBaseUrl(const GuideSettings& settings, const GuideWeek& week);

// The name appended to the base address for one channel: channel + ".pdf",
// or for a past week PdfName with every "%date%" replaced by the week's date
// text and then every "%channel%" by the channel.
std::string GuideRemoteName(const GuideSettings& settings, const GuideWeek& week, std::string_view channel);

// Whether a missing guide of the week may be fetched: not for a remembered
// past week while PastDownload is off (the load then says the PDF file was
// not found).
bool MayFetchGuide(const GuideSettings& settings, const GuideWeek& week);

// Whether the week's guides are kept on disk. A past week's guide is not
// while SaveLocal is off: it is fetched for each load into a temporary file
// and removed once read, for one file of the past guide path would stand in
// for every other week's guide.
bool KeepsGuidesOnDisk(const GuideSettings& settings, const GuideWeek& week);

// The local guide file of a channel: folder + channel + ".pdf", for every
// week, whatever PdfName says.
std::filesystem::path LocalGuidePath(const std::filesystem::path& folder, std::string_view channel);

// The local guide file as it is on disk: LocalGuidePath when that file is
// there, else a file of the folder whose name differs from it only in letter
// case ("401.PDF" as a browser may save it; the file systems the guides come
// from ignore case), else LocalGuidePath.
std::filesystem::path FindLocalGuide(const std::filesystem::path& folder, std::string_view channel);

// Replaces the first occurrence of pattern in text (at a Shift-JIS character
// boundary) by value; true when there was one. An empty pattern never occurs.
bool ReplaceFirst(std::string& text, std::string_view pattern, std::string_view value);

// Replaces every occurrence of pattern, left to right, without looking again
// at what was put in: a value that contains the pattern cannot make it loop.
// Returns the number of replacements.
int ReplaceEvery(std::string& text, std::string_view pattern, std::string_view value);

// Makes sure the folder exists, creating missing parents first. True when it
// exists afterwards. A root (a path with no parent) that does not exist gives
// false.
bool ForceFolder(const std::filesystem::path& folder);

// Whole local calendar days. The freshness rule compares days, not instants.
using LocalDay = std::chrono::local_days;

// The Monday on or before the day (a Sunday goes back six days).
LocalDay MondayOnOrBefore(LocalDay day);

// The local calendar day of an instant, in the process's time zone.
LocalDay LocalDayOf(std::chrono::system_clock::time_point t);
LocalDay LocalDayOf(std::filesystem::file_time_type t);

// Whether a local guide of the week must be deleted and fetched anew: only
// the current and last week's guides go stale, when the Monday on or before
// their modification day is not the Monday on or before today. A guide of a
// past week is never stale.
bool GuideIsStale(LocalDay modified, LocalDay today, const GuideWeek& week);

}  // namespace ts
