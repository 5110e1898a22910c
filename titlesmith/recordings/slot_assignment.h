#pragma once
// Pairing recordings with tracks: as dropped, one file per free checked row,
// or automatically from one numbered recording and the files' time stamps.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "guide_reader/track_table.h"
#include "recordings/file_names.h"
#include "recordings/recording_list.h"

namespace ts {

// Places the files, in the order given, on the checked rows whose track has
// no recording yet, counted from row 0 (the first track of the chosen hour)
// in list order. Files beyond the last free row are left out. With automatic
// extension on, a filled row's extension becomes the file's. Returns the
// number of files placed.
int AssignDroppedFiles(TrackTable& table, int hour, RecordingRows& rows,
                       const std::vector<std::filesystem::path>& files, const NameRule& rule);

// The instant at which the local-time hour of a file's last write began
// (13:50 gives 13:00 of that day, in the clock that was in force then).
// nullopt when the file cannot be read.
std::optional<std::time_t> LocalHourStart(const std::filesystem::path& file);

// Whole hours elapsed from `start` to a file's last write, rounded down
// (59 minutes after start is 0, a write before start is negative). Counted on
// the real clock, so hours go on across midnight and across a change of the
// local clock for daylight saving. nullopt when the file cannot be read.
std::optional<long long> HoursSince(const std::filesystem::path& file, std::time_t start);

// The file name of recording number `number` of the series that `first`
// belongs to: first's base name with its last three bytes replaced by the
// number written with at least three digits (7 -> 007, 1000 -> 1000).
std::filesystem::path NumberedRecordingPath(const std::filesystem::path& first, long long number);

// The number a recording's base name ends in (its last three bytes, or the
// whole base name when shorter, all digits); nullopt when it does not end
// in one, and the automatic import would look for a series from 000.
std::optional<long long> RecordingNumber(const std::filesystem::path& file);

// Automatic import from one dropped recording, the first one made in the
// chosen hour. Row r gets the recording numbered N0 + r + n, N0 being the
// dropped file's number (0 when its base name does not end in three digits)
// and n the surplus recordings skipped so far: at the first track of each
// later hour, recordings written before that hour began are surplus. The
// hours are counted as whole hours elapsed since the start of the dropped
// file's local hour, so midnight and a daylight-saving change of the clock
// keep the series in step. A row
// whose recording is missing is unchecked (its track keeps any earlier
// recording); rows are never checked. With automatic extension on, a filled
// row's extension becomes the dropped file's. Returns the number of rows
// filled; 0 (nothing changed) when the dropped file cannot be read.
int DetectNumberedRecordings(TrackTable& table, int hour, RecordingRows& rows,
                             const std::filesystem::path& dropped, const NameRule& rule);

// The automatic import as a drop on the window and titlesmith-cli run --auto
// both take it, one verdict for both: DetectNumberedRecordings from `first`,
// whatever its name (one that does not end in three digits is searched from
// 000), except that an import that finds no recording changes nothing,
// where DetectNumberedRecordings would uncheck every row. Returns the rows
// filled.
int ImportNumberedSeries(TrackTable& table, int hour, RecordingRows& rows, const std::filesystem::path& first,
                         const NameRule& rule);

// What the window's status bar and titlesmith-cli say when an automatic
// import from `dropped` found no recording (UTF-8): that no numbered series
// was found, and, when the name does not end in three digits, that this is
// why ("rec01.wav" ends in "c01").
std::string NoSeriesFoundText(const std::filesystem::path& dropped);

}  // namespace ts
