#pragma once
// The recording list: one row per track of the guide, from the chosen hour
// on, showing the track's target name and a check mark. A row does not
// store its track; TrackOfRow works it out from the hour and the row.
#include <memory>
#include <string>
#include <vector>

#include "guide_reader/track_table.h"
#include "recordings/file_names.h"

namespace ts {

// The rows as the rules see them: the night's are RecordingRowVector (held in
// memory, with a view that shows them: ShownRows), the window's check list
// box shows them through its own implementation. Texts are Shift-JIS.
class RecordingRows {
 public:
  virtual ~RecordingRows() = default;
  virtual int Count() const = 0;
  virtual std::string Text(int row) const = 0;
  // Replaces the text only: the check mark (and a list's selection) stay.
  virtual void SetText(int row, std::string text) = 0;
  virtual bool Checked(int row) const = 0;
  virtual void SetChecked(int row, bool checked) = 0;
  virtual void Clear() = 0;
  virtual void Add(std::string text, bool checked) = 0;
};

// Rows held in memory.
class RecordingRowVector : public RecordingRows {
 public:
  struct Row {
    std::string text;
    bool checked = true;
    bool operator==(const Row&) const = default;
  };

  int Count() const override { return static_cast<int>(rows_.size()); }
  std::string Text(int row) const override { return rows_.at(row).text; }
  void SetText(int row, std::string text) override { rows_.at(row).text = std::move(text); }
  bool Checked(int row) const override { return rows_.at(row).checked; }
  void SetChecked(int row, bool checked) override { rows_.at(row).checked = checked; }
  void Clear() override { rows_.clear(); }
  void Add(std::string text, bool checked) override { rows_.push_back({std::move(text), checked}); }

  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// Rows held here and shown by a view (the window's list): the texts and
// check marks are read from the rows held here, and every change is made
// here first and then passed on to the view, which only shows it.
class ShownRows final : public RecordingRows {
 public:
  explicit ShownRows(std::unique_ptr<RecordingRows> view) : view_(std::move(view)) {}

  int Count() const override { return held_.Count(); }
  std::string Text(int row) const override { return held_.Text(row); }
  void SetText(int row, std::string text) override {
    held_.SetText(row, text);
    view_->SetText(row, std::move(text));
  }
  bool Checked(int row) const override { return held_.Checked(row); }
  void SetChecked(int row, bool checked) override {
    held_.SetChecked(row, checked);
    view_->SetChecked(row, checked);
  }
  void Clear() override {
    held_.Clear();
    view_->Clear();
  }
  void Add(std::string text, bool checked) override {
    held_.Add(text, checked);
    view_->Add(std::move(text), checked);
  }

 private:
  RecordingRowVector held_;
  std::unique_ptr<RecordingRows> view_;
};

// The number of tracks the rules may reach: TrackCount, bounded by the
// entries the table really holds (0 when no guide is loaded).
int UsableTrackCount(const TrackTable& table);

// The hour index the rules use for the hour list's item index: an index
// outside the guide's hours (no selection) counts as the first hour.
int EffectiveHour(const TrackTable& table, int hour);

// The track index shown by a row: (HourStart[hour] + row) mod TrackCount, so
// the list runs on from the chosen hour and wraps from the guide's last
// track to its first. -1 when the table has no tracks (no row exists then).
int TrackOfRow(const TrackTable& table, int hour, int row);

// The hour that holds track t: the hour before the first one whose
// HourStart is greater than t, or the last hour when there is none.
int HourOfTrack(const TrackTable& table, int track);

// Removes all rows and adds one per track, from the chosen hour on, with the
// composed name and the track's DefaultChecked. SourcePath is not touched,
// so recordings stay with their tracks when the hour or the order changes.
void RebuildRecordingList(const TrackTable& table, int hour, const NameRule& rule,
                          RecordingRows& rows);

// Select all / select none: every existing row; nothing on an empty list.
void SetAllChecked(RecordingRows& rows, bool checked);

}  // namespace ts
