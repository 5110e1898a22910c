#include "guide_reader/track_rules.h"

#include <string.h>

#include "platform/sjis.h"

namespace ts {

TrackTableBuilder::TrackTableBuilder(TrackTable& table, const GuideLimits& limits)
    : table_(table), limits_(limits) {}

bool TrackTableBuilder::Over(std::string why) {
  if (overLimit_.empty()) overLimit_ = std::move(why);
  return false;
}

bool TrackTableBuilder::CheckText(const std::string& text, const char* what) {
  if (text.size() <= limits_.TextBytes) return true;
  return Over(std::string(what) + " longer than " + std::to_string(limits_.TextBytes) + " bytes");
}

TrackEntry& TrackTableBuilder::Entry(int index) {
  // Entry Tracks is the one after the last track that may be counted.
  if (index > limits_.Tracks) {
    Over("more than " + std::to_string(limits_.Tracks) + " tracks");
    scratch_ = TrackEntry();
    return scratch_;
  }
  if (table_.Entries.size() <= static_cast<std::size_t>(index))
    table_.Entries.resize(static_cast<std::size_t>(index) + 1);
  return table_.Entries[static_cast<std::size_t>(index)];
}

void TrackTableBuilder::BeginRow(int index) {
  TrackEntry& e = Entry(index);
  e.Title.clear();
  e.Performer.clear();
  e.DefaultChecked = true;
}

void TrackTableBuilder::SetHourStart(int hour, int start) {
  if (hour >= limits_.Hours) {
    Over("more than " + std::to_string(limits_.Hours) + " hours");
    return;
  }
  if (HourStart.size() <= static_cast<std::size_t>(hour))
    HourStart.resize(static_cast<std::size_t>(hour) + 1, start);
  HourStart[static_cast<std::size_t>(hour)] = start;
}

std::string& TrackTableBuilder::Label(int heading) {
  if (heading >= limits_.Hours) {
    Over("more than " + std::to_string(limits_.Hours) + " hours");
    scratchLabel_.clear();
    return scratchLabel_;
  }
  if (HourLabel.size() <= static_cast<std::size_t>(heading))
    HourLabel.resize(static_cast<std::size_t>(heading) + 1);
  return HourLabel[static_cast<std::size_t>(heading)];
}

void TrackTableBuilder::StartLoad() {
  BeginRow(0);
  TitleColumnX = PerformerColumnX = -1;
  RowIndex = LastCell = HeadingIndex = HourIndex = 0;
  HeadingMode = false;
  HourStart.assign(1, 0);
  HourLabel.assign(1, std::string());
  lastLabelHeading_ = -1;
  overLimit_.clear();
}

bool TrackTableBuilder::TextRun(std::string& lineText, std::size_t appendedFrom, float columnX) {
  if (!overLimit_.empty()) return false;
  // The earlier part of lineText was looked at by the previous TextRun, so
  // only the part that may hold a new notice is searched.
  std::size_t from = appendedFrom >= kMaintenanceNotice.size() ? appendedFrom - kMaintenanceNotice.size() + 1 : 0;
  if (lineText.size() >= from + kMaintenanceNotice.size() &&
      std::string_view(lineText).find(kMaintenanceNotice, from) != std::string_view::npos)
    return false;

  const int previousLabelHeading = lastLabelHeading_;
  lastLabelHeading_ = -1;
  if (TitleColumnX < 0 || PerformerColumnX < 0) {
    // Looking for the column headers; headings and rows before them go
    // unnoticed.
    if (lineText == kTitleHeader)
      TitleColumnX = columnX;
    else if (lineText == kPerformerHeader)
      PerformerColumnX = columnX;
    return true;
  }
  if (HeadingMode) {
    // lineText is not emptied, so a heading written as several strings is
    // stored whole; when it only grew since the last run, only the new part
    // is added.
    std::string& label = Label(HeadingIndex);
    if (previousLabelHeading == HeadingIndex && appendedFrom > 0 && label.size() == appendedFrom)
      label.append(lineText, appendedFrom, std::string::npos);
    else
      label = lineText;
    lastLabelHeading_ = HeadingIndex;
    return CheckText(label, "an hour heading");
  }
  if (TitleColumnX - 10 < columnX && columnX < TitleColumnX + 10) {
    // A title cell after a performer cell begins the next row; a row is
    // closed only when the next one begins.
    if (LastCell == 1) {
      ++RowIndex;
      BeginRow(RowIndex);
    }
    LastCell = 0;
    std::string& title = Entry(RowIndex).Title;
    title += lineText;
    lineText.clear();
    return CheckText(title, "a title") && overLimit_.empty();
  } else if (PerformerColumnX - 10 < columnX && columnX < PerformerColumnX + 10) {
    LastCell = 1;
    std::string& performer = Entry(RowIndex).Performer;
    performer += lineText;
    lineText.clear();
    return CheckText(performer, "a performer") && overLimit_.empty();
  }
  return true;
}

void TrackTableBuilder::FontChange(std::string_view name) {
  if (!overLimit_.empty() || !(TitleColumnX > 0)) return;
  if (name == "/F0") {
    HeadingMode = true;
  } else if (name == "/F1" && HeadingMode) {
    HeadingMode = false;
    ++HeadingIndex;
    if (RowIndex > 0) {
      // The hour begins with the next row to begin; the row still open
      // belongs to the hour before.
      ++HourIndex;
      SetHourStart(HourIndex, RowIndex + 1);
    }
  }
}

void TrackTableBuilder::RowPair(std::string_view title, std::string_view performer) {
  if (!overLimit_.empty()) return;
  LastCell = 0;
  if (title.size() > limits_.TextBytes || performer.size() > limits_.TextBytes) {
    Over("a title or performer longer than " + std::to_string(limits_.TextBytes) + " bytes");
    return;
  }
  TrackEntry& e = Entry(RowIndex);
  e.Title = title;
  e.Performer = performer;
  e.DefaultChecked = true;
  ++RowIndex;
  BeginRow(RowIndex);
}

void TrackTableBuilder::SingleString(std::string_view text, bool continuesTitle) {
  if (!overLimit_.empty()) return;
  if (text.size() > limits_.TextBytes) {
    Over("a text longer than " + std::to_string(limits_.TextBytes) + " bytes");
    return;
  }
  if (HeadingMode) {
    Label(HeadingIndex) = text;
    SetHourStart(HeadingIndex, RowIndex);
    ++HeadingIndex;
    return;
  }
  if (LastCell != 0) return;  // ignored until the next BT, TJ or Tr
  TrackEntry& e = Entry(RowIndex);
  if (continuesTitle || e.Title.empty()) {
    e.Title += text;  // a title continued on the next line after T*
    CheckText(e.Title, "a title");
    return;
  }
  e.Performer = text;
  e.DefaultChecked = true;
  ++RowIndex;
  BeginRow(RowIndex);
  LastCell = 1;
}

void TrackTableBuilder::HeadingToggle() {
  LastCell = 0;
  HeadingMode = !HeadingMode;
}

void TrackTableBuilder::Finish() {
  // In the positional layout the row being filled when the guide ends is
  // never closed, so it is not counted.
  // (Past a bound of the table the load ends early; the count then stays
  // within the entries there are.)
  table_.TrackCount = RowIndex < limits_.Tracks ? RowIndex : limits_.Tracks;
  MapForbiddenCharacters(table_);
  for (int i = 0; i < table_.TrackCount; ++i) table_.Entries[static_cast<std::size_t>(i)].SourcePath.clear();
  // One label per hour; a heading that added no hour has no item to show it.
  table_.HourStart = HourStart;
  table_.HourLabel.assign(HourStart.size(), std::string());
  for (std::size_t h = 0; h < HourStart.size() && h < HourLabel.size(); ++h) table_.HourLabel[h] = HourLabel[h];
}

namespace {

// The full-width form of each one-byte character file names cannot hold.
struct ForbiddenTable {
  const char* wide[256] = {};
  constexpr ForbiddenTable() {
    wide[static_cast<unsigned char>('\\')] = "\x81\x8f";  // ￥
    wide[static_cast<unsigned char>('/')] = "\x81\x5e";   // ／
    wide[static_cast<unsigned char>(':')] = "\x81\x46";   // ：
    wide[static_cast<unsigned char>(';')] = "\x81\x47";   // ；
    wide[static_cast<unsigned char>('*')] = "\x81\x96";   // ＊
    wide[static_cast<unsigned char>('?')] = "\x81\x48";   // ？
    wide[static_cast<unsigned char>('"')] = "\x81\x68";   // ”
    wide[static_cast<unsigned char>('<')] = "\x81\x83";   // ＜
    wide[static_cast<unsigned char>('>')] = "\x81\x84";   // ＞
    wide[static_cast<unsigned char>('|')] = "\x81\x62";   // ｜
  }
};

constexpr ForbiddenTable kForbidden;

}  // namespace

void MapForbiddenCharacters(std::string& text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  // Most texts hold none of the ten characters: walk without copying until
  // the first one.
  for (;;) {
    if (i >= size) return;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(c)) {
      i += 2;
    } else if (kForbidden.wide[c]) {
      break;
    } else {
      ++i;
    }
  }
  std::string out(text, 0, i);
  out.reserve(size + 16);
  while (i < size) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(c)) {
      out.append(text, i, 2);  // a lead byte at the very end takes nothing with it
      i += 2;
    } else if (const char* wide = kForbidden.wide[c]) {
      out.append(wide, 2);
      ++i;
    } else {
      out += text[i];
      ++i;
    }
  }
  text.swap(out);
}

void MapForbiddenCharacters(TrackTable& table) {
  for (int i = 0; i < table.TrackCount && static_cast<std::size_t>(i) < table.Entries.size(); ++i) {
    TrackEntry& e = table.Entries[static_cast<std::size_t>(i)];
    MapForbiddenCharacters(e.Performer);
    MapForbiddenCharacters(e.Title);
  }
}

}  // namespace ts
