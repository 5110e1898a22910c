#include "gui/recordings/list_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "app/main_view.h"
#include "platform_qt/qt_text.h"
#include "recordings/night.h"

namespace ts {

int CheckListRows::Count() const { return list_->count(); }

std::string CheckListRows::Text(int row) const { return ToSjis(list_->item(row)->text()); }

void CheckListRows::SetText(int row, std::string text) { list_->item(row)->setText(FromSjis(text)); }

bool CheckListRows::Checked(int row) const { return list_->item(row)->checkState() == Qt::Checked; }

void CheckListRows::SetChecked(int row, bool checked) {
  list_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListRows::Clear() { list_->clear(); }

void CheckListRows::Add(std::string text, bool checked) {
  auto* item = new QListWidgetItem(FromSjis(text), list_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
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
