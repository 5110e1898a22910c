#pragma once
// The window's side of the recording list: the check list box as the view of
// the night's rows, and the name options read from the controls of the
// "ファイル名" group.
#include <QMetaObject>
#include <functional>

#include "recordings/file_names.h"
#include "recordings/recording_list.h"

class QListWidget;

namespace ts {

class Night;
struct MainView;

// The items of a check list box showing the night's rows (texts converted at
// the edge). The night writes through it; a check mark the user sets on an
// item is handed to userChecked (row, on), never taken as the row's: when it
// says the night did not take it, the item shows its mark as before.
class CheckListRows final : public RecordingRows {
 public:
  CheckListRows(QListWidget* list, std::function<bool(int row, bool checked)> userChecked);
  ~CheckListRows() override;
  CheckListRows(const CheckListRows&) = delete;
  CheckListRows& operator=(const CheckListRows&) = delete;
  int Count() const override;
  std::string Text(int row) const override;
  void SetText(int row, std::string text) override;
  bool Checked(int row) const override;
  void SetChecked(int row, bool checked) override;
  void Clear() override;
  void Add(std::string text, bool checked) override;

 private:
  QListWidget* list_;
  // Set while the night writes to the list: its own changes are no user's.
  bool writing_ = false;
  QMetaObject::Connection userChecks_;
};

// A check mark the user set on the list's item, handed to the night
// (SetCheck). True when the night's row now has that mark; false when the
// night refused it (a run goes) or has no such row.
bool FollowUserCheck(Night& night, int row, bool checked);

// The name rule as the main window's controls hold it now: the order, the
// separator, SeparatorPad (from 両端にスペースを入れない), the extension and
// its automatic choice. Read at the moment a name is composed and handed to
// the night's verb; the night keeps no copy.
NameRule NameRuleFromForm(const MainView& form);

// The hour picked in the hour list (its item index; -1 when none), handed to
// Night::ChangeHour; the night's hour is the one the list shows.
int ChosenHour(const MainView& form);

// ComboBox3Change: the night's rows rebuilt with the name rule as it is now.
void RefillRecordingList(Night& night, const MainView& form);

}  // namespace ts
