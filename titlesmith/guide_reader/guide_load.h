#pragma once
// One entry point for reading a guide into the track table: the container
// scan, the stream loop with the text pass and the table's part of the
// finish. The guide is read into a table of its own, which replaces the
// caller's table only once the whole read has finished: a load that ends
// early leaves the previous guide whole (its tracks, entry 0 included, its
// hours and the recordings placed on its tracks). The window fills its
// controls from the table afterwards (the hour list from
// HourStart/HourLabel, the list rows from entries 0 .. TrackCount-1).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "guide_reader/guide_limits.h"
#include "guide_reader/page_text.h"
#include "guide_reader/track_table.h"

namespace ts {

struct StreamFailure {
  std::int32_t objectNumber = 0;
  std::string reason;  // Shift-JIS, like every text of the core
};

struct GuideLoadResult {
  enum class Status {
    Read,        // the guide was read; failures lists the streams that failed
    CannotOpen,  // the file could not be opened or read; see openFailure
    EndedEarly,  // the whole file is at fault (an object number that is not
                 // a decimal integer, a bound of GuideLimits); see endReason
    NotAGuide,   // read to its end, it gave no track: see notAGuide
  } status = Status::Read;
  // Why a file read to its end is no guide (status NotAGuide), first reason
  // first: an empty file is not looked at further, a file that does not
  // begin as a PDF is not one, and so on.
  enum class NotAGuide {
    None,
    Empty,        // 0 bytes
    NotPdf,       // no "%PDF-" near its start
    CutOff,       // no "%%EOF" near its end: the file stops short
    Damaged,      // its content streams could not be read (see failures)
    NoTrackList,  // no track list (no column headers, no row) was found
    NoTracks,     // the track list holds no track
  } notAGuide = NotAGuide::None;
  // Why a guide file was not read (CannotOpen, or EndedEarly for TooLarge).
  enum class OpenFailure {
    None,
    Missing,       // no file of that name
    Folder,        // a folder of that name
    NoPermission,  // the file may not be read
    TooLarge,      // larger than GuideLimits::FileBytes (status EndedEarly)
    ReadError,     // any other failure of opening or reading
  } openFailure = OpenFailure::None;
  Layout layout = Layout::Positional;
  // One per stream whose reading failed (its length, its compressed data, a
  // TD operand, the token stack or the inflated size of that stream); the
  // reading went on with the next stream and the rows stored before the
  // failure stay.
  std::vector<StreamFailure> failures;
  std::string endReason;  // EndedEarly: why (Shift-JIS); CannotOpen: the system's reason
  int decodedStreams = 0;  // streams taken up, failed ones included
};

// Reads the guide file (it is only read; nothing is written beside it).
// Status Read (at least one track): the table is replaced by the guide's: TrackCount, entries
// 0 .. TrackCount-1 (forbidden characters mapped, SourcePath empty),
// HourStart and HourLabel (one element per hour, same size).
// CannotOpen / EndedEarly / NotAGuide: the table is not touched, so a file
// that is no guide never takes the place of the one loaded before.
GuideLoadResult LoadGuideFile(const std::filesystem::path& guide, TrackTable& table,
                              const GuideLimits& limits = {});

// The same for the bytes of a guide already in memory (never CannotOpen).
GuideLoadResult LoadGuideBytes(std::string_view guide, TrackTable& table, const GuideLimits& limits = {});

}  // namespace ts
