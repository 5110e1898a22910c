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
