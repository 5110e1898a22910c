/*
 * Shows the night's rows in a check list box and reads the naming options from the window's
 * controls. Writes made through CheckListRows raise writing_ with a Writing guard, so the
 * itemChanged handler can tell them from a user's click. A click goes to the userChecked callback,
 * and a refused one is turned back on the item. FollowUserCheck passes a mark on to the night.
 */
#include "gui/recordings/list_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <utility>

#include "app/main_view.h"
#include "platform_qt/qt_text.h"
#include "recordings/night.h"

namespace ts {

namespace {

// While it lives, the list's changes are the night's own.
class Writing {
 public:
  // Keeps the flag's earlier value, so a nested guard does not end the outer one: the inner
  // restores true, the outer false.
  explicit Writing(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~Writing() { flag_ = before_; }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

CheckListRows::CheckListRows(QListWidget* list, std::function<bool(int row, bool checked)> userChecked)
    : list_(list) {
  userChecks_ = QObject::connect(list, &QListWidget::itemChanged, list,
                   [this, list, userChecked = std::move(userChecked)](QListWidgetItem* item) {
                     if (writing_ || !userChecked) return;
                     const bool checked = item->checkState() == Qt::Checked;
                     if (userChecked(list->row(item), checked)) return;
                     const Writing writing(writing_);
                     // Marks have two states here, so the opposite of the refused one is the
                     // earlier one. Setting it emits itemChanged again, which the guard keeps from
                     // userChecked.
                     item->setCheckState(checked ? Qt::Unchecked : Qt::Checked);
                   });
}

// The night goes before its window's list: no item may call back into it.
CheckListRows::~CheckListRows() { QObject::disconnect(userChecks_); }

int CheckListRows::Count() const { return list_->count(); }

std::string CheckListRows::Text(int row) const { return ToSjis(list_->item(row)->text()); }

void CheckListRows::SetText(int row, std::string text) {
  const Writing writing(writing_);
  list_->item(row)->setText(FromSjis(text));
}

bool CheckListRows::Checked(int row) const { return list_->item(row)->checkState() == Qt::Checked; }

void CheckListRows::SetChecked(int row, bool checked) {
  const Writing writing(writing_);
  list_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListRows::Clear() {
  const Writing writing(writing_);
  list_->clear();
}

void CheckListRows::Add(std::string text, bool checked) {
  const Writing writing(writing_);
  // Passing list_ inserts the item at once, so the flags and mark set below already emit
  // itemChanged; the guard must be up before them.
  auto* item = new QListWidgetItem(FromSjis(text), list_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool FollowUserCheck(Night& night, int row, bool checked) {
  if (row < 0 || row >= night.Rows().Count()) return false;
  // A mark the row already holds counts as taken, without a SetCheck call.
  return night.Rows().Checked(row) == checked || night.SetCheck(row, checked);
}

NameRule NameRuleFromForm(const MainView& form) {
  NameRule rule;
  rule.titleFirst = NameRule::TitleFirstForOrderIndex(form.ComboBox3->currentIndex());
  rule.separator = TypedNameToSjis(form.Edit2->text());
  // SeparatorPad: no spaces while 両端にスペースを入れない is checked.
  rule.separatorPad = form.CheckBox2->isChecked() ? std::string() : std::string(" ");
  rule.extension = TypedNameToSjis(form.Edit3->text());
  rule.autoExt = form.CheckBox3->isChecked();
  return rule;
}

int ChosenHour(const MainView& form) { return form.ComboBox2->currentIndex(); }

void RefillRecordingList(Night& night, const MainView& form) { night.RebuildRows(NameRuleFromForm(form)); }

}  // namespace ts
