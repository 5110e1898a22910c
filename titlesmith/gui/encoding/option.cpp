/*
 * Builds the encode settings dialog and hands its choices to a run. The controls themselves hold
 * the settings, so ShowEncodeSettings remembers the switches before the dialog opens and puts them
 * back unless it was accepted. OutputFormat lies outside that: Button1Click writes it directly.
 * EncodeSettingsOf copies everything into one plain value, so a run need not read the controls
 * again.
 */
#include "gui/encoding/option.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "app/forms.h"
#include "gui/encoding/format_chooser.h"
#include "platform/codec_manager.h"
#include "platform_qt/drop_down_list.h"
#include "platform_qt/prompts.h"
#include "recordings/conversion_run.h"

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  // The items share the group's height below its caption, one row each.
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    // The button's id is its index, so checkedId serves as the item index and gives -1 when
    // nothing is checked.
    group_->addButton(b, i);
    buttons_.push_back(b);
  }
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[index]->setChecked(true);
    return;
  }
  // An exclusive group never lets its last checked button go.
  group_->setExclusive(false);
  // With exclusivity off each button can be unchecked; it is turned on again afterwards so that
  // later clicks choose one item.
  for (QRadioButton* b : buttons_) b->setChecked(false);
  group_->setExclusive(true);
}

TForm5::TForm5(QWidget* parent) : TDialogForm(QStringLiteral("エンコード設定"), 255, 248, parent) {
  Label1 = new QLabel(QStringLiteral("出力フォーマット(RIFF/MP3のみ)"), this);
  Label1->setGeometry(8, 8, 169, 12);
  Panel1 = new QLabel(this);
  Panel1->setGeometry(8, 24, 185, 20);
  Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Button1 = new QPushButton(QStringLiteral("変更"), this);
  Button1->setGeometry(200, 24, 49, 21);
  CheckBox1 = new QCheckBox(QStringLiteral("リサンプリングする（ACMのみ有効）"), this);
  CheckBox1->setGeometry(8, 56, 217, 17);
  RadioGroup1 = new TRadioGroup(QStringLiteral("コーデックの選択"),
                                {QStringLiteral("ACMを利用"), QStringLiteral("午後DLLを利用")}, this);
  RadioGroup1->setGeometry(8, 80, 241, 57);
  // These positions are relative to the group box, not to the dialog.
  RadioGroup1->Button(0)->setGeometry(8, 16, 225, 17);
  RadioGroup1->Button(1)->setGeometry(8, 34, 225, 17);
  RadioGroup1->SetItemIndex(0);
  CheckBox2 = new QCheckBox(QStringLiteral("エンコード後変換元ファイルを削除"), this);
  CheckBox2->setGeometry(8, 144, 193, 17);
  // The file form is one more option: under the others, above the buttons,
  // which move down by its row.
  CheckBox3 = new QCheckBox(QStringLiteral("ID3タグ付きのMP3ファイルで保存"), this);
  CheckBox3->setGeometry(8, 164, 241, 17);
  // How many recordings are encoded at once: a label and its list on one
  // row under the file form, the buttons down by that row again.
  Label2 = new QLabel(QStringLiteral("同時に変換する数"), this);
  Label2->setGeometry(8, 190, 129, 12);
  // Its opened list is as wide as its items, whatever the box's width.
  ComboBox1 = new ts::DropDownList(this);
  ComboBox1->setGeometry(144, 186, 105, 20);
  // The list is still empty here, so Jobs gives 0 and the first fill selects "自動".
  ListJobs(ts::MachineCores());
  Label2->setBuddy(ComboBox1);
  Button2 = new QPushButton(QStringLiteral("OK"), this);
  Button2->setGeometry(32, 218, 75, 25);
  Button2->setDefault(true);
  Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
  Button3->setGeometry(144, 218, 75, 25);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
}

// Leaves format and panel alone when the size query fails or the chooser is cancelled.
void TForm5::Button1Click() {
  std::uint32_t size = 0;
  if (ts::acm::MetricsMaxFormatSize(&size) != ts::acm::kNoError) return;
  // OutputFormat holds the whole record, whatever the codec layer reports.
  size = std::min<std::uint32_t>(size, sizeof OutputFormat);
  if (!ts::ChooseOutputFormat(this, OutputFormat, size)) return;
  Panel1->setText(QString::fromStdString(ts::DescribeOutputFormat(OutputFormat)));
}

bool TForm5::ResamplesOtherRates() const { return CheckBox1->isChecked(); }
bool TForm5::EncodesWithLibrary() const { return RadioGroup1->ItemIndex() == 1; }
bool TForm5::DeletesRecordingAfterEncode() const { return CheckBox2->isChecked(); }
// Item 0 is "自動", item n the count n.
int TForm5::Jobs() const { return std::max(ComboBox1->currentIndex(), 0); }
// The list must hold at least one item, or the upper bound falls below the lower one. With "自動"
// and 1 to 8 listed, the count is 9, so 16 becomes 8 and -3 becomes 0.
void TForm5::SetJobs(int jobs) { ComboBox1->setCurrentIndex(std::clamp(jobs, 0, ComboBox1->count() - 1)); }
void TForm5::ListJobs(unsigned cores) {
  // Read before clear() loses the selection; a shorter new list lowers the count to its last item.
  const int jobs = Jobs();
  ComboBox1->clear();
  ComboBox1->addItem(QStringLiteral("自動"));
  // A core count of 0 still lists 1.
  for (unsigned n = 1; n <= std::max(cores, 1u); ++n) ComboBox1->addItem(QString::number(n));
  SetJobs(jobs);
}

namespace ts {

// The switches are read before the dialog runs because the user changes them in place. The panel
// text is refreshed first, since OutputFormat may have been set without it.
void ShowEncodeSettings(TForm5& dialog) {
  const bool resample = dialog.CheckBox1->isChecked();
  const bool deleteRecording = dialog.CheckBox2->isChecked();
  const bool id3 = dialog.CheckBox3->isChecked();
  const int codec = dialog.RadioGroup1->ItemIndex();
  const int jobs = dialog.Jobs();
  dialog.Panel1->setText(QString::fromStdString(DescribeOutputFormat(dialog.OutputFormat)));
  if (CurrentPrompts().ShowModal(&dialog) == QDialog::Accepted) return;
  dialog.CheckBox1->setChecked(resample);
  dialog.CheckBox2->setChecked(deleteRecording);
  dialog.CheckBox3->setChecked(id3);
  // Also restores the state with no item chosen, as -1 goes through SetItemIndex.
  dialog.RadioGroup1->SetItemIndex(codec);
  dialog.SetJobs(jobs);
}

Mp3Form ChosenMp3Form(const TForm5* dialog) {
  return dialog && dialog->CheckBox3->isChecked() ? Mp3Form::Id3Mp3 : Mp3Form::RiffRmp3;
}

EncodeSettingsValue EncodeSettingsOf(const TForm5* dialog) {
  EncodeSettingsValue v;
  // The defaults use one job, whereas a dialog on "自動" gives 0.
  if (dialog == nullptr) return v;
  v.library = dialog->EncodesWithLibrary();
  v.deleteSource = dialog->DeletesRecordingAfterEncode();
  v.resample = dialog->ResamplesOtherRates();
  v.form = ChosenMp3Form(dialog);
  v.format = dialog->OutputFormat;
  v.jobs = dialog->Jobs();
  return v;
}

unsigned MachineCores() { return RunExecutor::MachineCores(); }

}  // namespace ts

// With Form5 null this yields the defaults.
ts::EncodeSettingsValue ts::EncodeSettingsOfDialog() { return EncodeSettingsOf(Form5); }
