#pragma once
// The rules that turn the text pass's reports into track rows and hours.
// The table is a loop: after the guide's last track comes its first.
#include <string>
#include <string_view>
#include <vector>

#include "guide_reader/guide_limits.h"
#include "guide_reader/page_text.h"
#include "guide_reader/track_table.h"

namespace ts {

// Texts the positional rules look for (Shift-JIS).
inline constexpr std::string_view kTitleHeader = "\x8a\x79\x8b\xc8\x83\x5e\x83\x43\x83\x67\x83\x8b";  // 楽曲タイトル
inline constexpr std::string_view kPerformerHeader = "\x89\x89\x91\x74\x8e\xd2\x96\xbc";  // 演奏者名
inline constexpr std::string_view kMaintenanceNotice =
    "\x83\x81\x83\x93\x83\x65\x83\x69\x83\x93\x83\x58\x82\xcc\x88\xd7\x8b\x78\x8e\x7e\x92\x76"
    "\x82\xb5\x82\xdc\x82\xb7";  // メンテナンスの為休止致します

class TrackTableBuilder : public PageTextListener {
 public:
  explicit TrackTableBuilder(TrackTable& table, const GuideLimits& limits = {});

  // Set once the guide has gone past a bound of the table (tracks, hours,
  // the bytes of a text): why. The rest of the stream is not read (TextRun
  // ends the pass, the array reports are ignored) and the load ends early.
  const std::string& OverLimit() const { return overLimit_; }

  // Start of a load: entry 0 emptied and checked, building state reset.
  void StartLoad();

  // Finish, the table's part: TrackCount from the rows closed, the forbidden
  // characters mapped, SourcePath emptied for every counted track, the hours
  // of this guide stored (HourStart and HourLabel, one element per hour).
  void Finish();

  // PageTextListener
  bool TextRun(std::string& lineText, std::size_t appendedFrom, float columnX) override;
  void FontChange(std::string_view name) override;
  void RowPair(std::string_view title, std::string_view performer) override;
  void SingleString(std::string_view text, bool continuesTitle) override;
  void HeadingToggle() override;
  void ClearLastCell() override { LastCell = 0; }
  void StartArrayStream() override {
    LastCell = 0;
    HeadingMode = false;
  }
  bool Stopped() const override { return !overLimit_.empty(); }

  // Building state of the load.
  float TitleColumnX = -1;
  float PerformerColumnX = -1;
  int RowIndex = 0;
  int LastCell = 0;  // 1 when the last cell filled was a performer
  int HeadingIndex = 0;
  int HourIndex = 0;
  bool HeadingMode = false;
  std::vector<int> HourStart{0};
  std::vector<std::string> HourLabel{std::string()};

 private:
  TrackEntry& Entry(int index);  // a scratch entry once over a limit
  bool CheckText(const std::string& text, const char* what);
  bool Over(std::string why);
  void BeginRow(int index);  // entry emptied and checked
  void SetHourStart(int hour, int start);
  std::string& Label(int heading);

  TrackTable& table_;
  GuideLimits limits_;
  std::string overLimit_;
  TrackEntry scratch_;
  std::string scratchLabel_;
  int lastLabelHeading_ = -1;  // heading whose label the previous TextRun stored
};

// Replaces the characters file names cannot hold by their full-width forms
// (\ / : ; * ? " < > |), walking the text as Shift-JIS: a second byte of a
// two-byte character is left alone.
void MapForbiddenCharacters(std::string& text);
// The same for Performer and Title of entries 0 .. TrackCount-1.
void MapForbiddenCharacters(TrackTable& table);

}  // namespace ts
