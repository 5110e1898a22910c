#pragma once
// The window's side of the recording list: the check list box seen through
// the rows interface of the rules, and the name options read from the
// controls of the "ファイル名" group.
#include "recordings/file_names.h"
#include "recordings/recording_list.h"

class QListWidget;

namespace ts {

class Night;
struct MainView;

// The items of a check list box as rows (texts converted at the edge).
class CheckListRows final : public RecordingRows {
 public:
  explicit CheckListRows(QListWidget* list) : list_(list) {}
  int Count() const override;
  std::string Text(int row) const override;
  void SetText(int row, std::string text) override;
  bool Checked(int row) const override;
  void SetChecked(int row, bool checked) override;
  void Clear() override;
  void Add(std::string text, bool checked) override;

 private:
  QListWidget* list_;
};

// The name rule as the main window's controls hold it now.
NameRule NameRuleFromForm(const MainView& form);

// The hour chosen in the hour list (its item index; -1 when none).
int ChosenHour(const MainView& form);

// The night with the choices the controls show now (hour, name rule,
// channel): every handler takes it so before it calls a verb.
Night& NightAsShown(Night& night, const MainView& form);

// Rebuilds CheckListBox1 (the night's rows) for the chosen hour.
void RefillRecordingList(Night& night, const MainView& form);

}  // namespace ts
