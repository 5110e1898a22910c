#include "recordings/slot_assignment.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "platform/file_status.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "recordings/recording_file.h"

namespace ts {

int AssignDroppedFiles(TrackTable& table, int hour, RecordingRows& rows,
                       const std::vector<std::filesystem::path>& files, const NameRule& rule) {
  // Rows exist only while the guide has tracks; a list emptied by Clear has none.
  const int rowCount = UsableTrackCount(table) < 1 ? 0 : rows.Count();
  auto isFree = [&](int r) {
    return rows.Checked(r) && table.Entries[TrackOfRow(table, hour, r)].SourcePath.empty();
  };
  int placed = 0;
  int row = 0;
  for (const std::filesystem::path& file : files) {
    while (row < rowCount && !isFree(row)) ++row;
    if (row >= rowCount) break;
    table.Entries[TrackOfRow(table, hour, row)].SourcePath = file;
    ++placed;
    if (rule.autoExt) rows.SetText(row, ReplaceExtension(rows.Text(row), ExtensionOfPath(file)));
    ++row;
  }
  return placed;
}

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a numbered recording's path, on its UTF-8 bytes (the native
// bytes on POSIX).
struct SeriesName {
  std::string head;       // folder + the base name without its number bytes
  std::string extension;  // dot included, or empty
  long long first = 0;    // the number in the dropped name (0 when not a number)
  bool numbered = false;  // the base name ends in a number
};

SeriesName SplitSeriesName(const std::filesystem::path& path) {
  const std::string s = PathToUtf8(path);
  // Folder ends at the last "/", "\" or ":", as in the extension rule.
  const std::size_t sep = s.find_last_of("/\\:");
  const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = s.find_last_of('.');
  const std::size_t baseEnd = (dot == std::string::npos || dot < nameStart) ? s.size() : dot;
  // The number is the base name's last three bytes; a shorter base name is
  // its number as a whole.
  const std::size_t digits = std::min<std::size_t>(3, baseEnd - nameStart);
  SeriesName name;
  name.head = s.substr(0, baseEnd - digits);
  name.extension = s.substr(baseEnd);
  const std::string number = s.substr(baseEnd - digits, digits);
  // Only plain digits count as a number: a sign or other text means "0", so
  // the series is searched from 000.
  if (!number.empty() && std::all_of(number.begin(), number.end(), IsAsciiDigit)) {
    name.first = std::stoll(number);
    name.numbered = true;
  }
  return name;
}

std::filesystem::path SeriesPath(const SeriesName& name, long long number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.3lld", number);
  return Utf8ToPath(name.head + digits + name.extension);
}

}  // namespace

std::optional<std::time_t> LocalHourStart(const std::filesystem::path& file) {
  const std::optional<std::time_t> when = RegularFileLastWrite(file);
  if (!when) return std::nullopt;
  const std::optional<std::tm> local = LocalCalendar(*when);
  if (!local) return std::nullopt;
  // The local clock changes only on whole hours (daylight saving) or keeps a
  // fixed offset, so the local hour began the shown minutes and seconds ago.
  return *when - (local->tm_min * 60 + local->tm_sec);
}

std::optional<long long> HoursSince(const std::filesystem::path& file, std::time_t start) {
  const std::optional<std::time_t> when = RegularFileLastWrite(file);
  if (!when) return std::nullopt;
  const long long seconds = static_cast<long long>(*when) - static_cast<long long>(start);
  // Rounded down, also for a write before the start.
  return seconds >= 0 ? seconds / 3600 : -((-seconds + 3599) / 3600);
}

std::filesystem::path NumberedRecordingPath(const std::filesystem::path& first, long long number) {
  return SeriesPath(SplitSeriesName(first), number);
}

std::optional<long long> RecordingNumber(const std::filesystem::path& file) {
  const SeriesName name = SplitSeriesName(file);
  if (!name.numbered) return std::nullopt;
  return name.first;
}

int DetectNumberedRecordings(TrackTable& table, int hour, RecordingRows& rows,
                             const std::filesystem::path& dropped, const NameRule& rule) {
  // Hour 0 is the local hour in which the dropped recording was written;
  // every file's hour is the whole hours elapsed since that hour began.
  const std::optional<std::time_t> startHour = LocalHourStart(dropped);
  if (!startHour) return 0;
  const int trackCount = UsableTrackCount(table);
  const int rowCount = std::min(trackCount, rows.Count());
  if (rowCount < 1) return 0;

  const SeriesName series = SplitSeriesName(dropped);
  const std::string rowExtension = ExtensionOfPath(dropped);
  const int hours = std::max(1, table.HourCount());
  const int h = EffectiveHour(table, hour);
  auto hourStart = [&](int index) { return table.HourStart.empty() ? 0 : table.HourStart[index]; };

  int boundaries = 0;   // hour boundaries passed (k)
  long long skipped = 0;  // surplus recordings skipped (n)
  int filled = 0;
  for (int r = 0; r < rowCount; ++r) {
    const int t = TrackOfRow(table, hour, r);
    // Only a recording is a member of the series: a folder or a device of
    // the series' name counts as missing.
    auto hourOf = [&](const std::filesystem::path& p) {
      return IsRecording(p) ? HoursSince(p, *startHour) : std::nullopt;
    };
    std::filesystem::path candidate = SeriesPath(series, series.first + r + skipped);
    std::optional<long long> candidateHour = hourOf(candidate);

    // This row holds the first track of the next hour: the boundary is
    // passed whether or not its recording is there, so that later hours stay
    // in step. Hours that share their first track (two headings with no
    // tracks between them) are all passed here at once: passing one of them
    // per row would leave every later boundary unmatched, since the next
    // hour's first track would already lie behind us.
    bool boundary = false;
    while (boundaries < hours - 1 && hourStart((h + boundaries + 1) % hours) == t) {
      ++boundaries;
      boundary = true;
    }
    // Recordings written before the new hour began belong to the hour
    // before: skip them. Hours count on across midnight and clock changes.
    while (boundary && candidateHour && *candidateHour < boundaries) {
      ++skipped;
      candidate = SeriesPath(series, series.first + r + skipped);
      candidateHour = hourOf(candidate);
    }

    if (!candidateHour) {
      rows.SetChecked(r, false);
      continue;
    }
    table.Entries[t].SourcePath = candidate;
    ++filled;
    if (rule.autoExt) rows.SetText(r, ReplaceExtension(rows.Text(r), rowExtension));
  }
  return filled;
}

int ImportNumberedSeries(TrackTable& table, int hour, RecordingRows& rows, const std::filesystem::path& first,
                         const NameRule& rule) {
  // Tried on copies: only a series found replaces the table and the rows.
  RecordingRowVector tried;
  for (int r = 0; r < rows.Count(); ++r) tried.Add(rows.Text(r), rows.Checked(r));
  TrackTable triedTable = table;
  const int filled = DetectNumberedRecordings(triedTable, hour, tried, first, rule);
  if (filled < 1) return 0;
  table = std::move(triedTable);
  for (int r = 0; r < rows.Count(); ++r) {
    if (rows.Text(r) != tried.Text(r)) rows.SetText(r, tried.Text(r));
    if (rows.Checked(r) != tried.Checked(r)) rows.SetChecked(r, tried.Checked(r));
  }
  return filled;
}

std::string NoSeriesFoundText(const std::filesystem::path& dropped) {
  if (!RecordingNumber(dropped))
    return "連番の録音が見つかりません（ファイル名の最後が3桁の数字ではありません）";
  return "連番の録音が見つかりません（最初の録音を読めません）";
}

}  // namespace ts
