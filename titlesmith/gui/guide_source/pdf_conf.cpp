/*
 * Builds the dialog for the guide addresses and the folder of past guides, and turns its fields
 * into the settings the rest of the program uses. The controls themselves are the only store:
 * Settings reads them afresh on each call, so an edit counts at once. GuideSettingsOfDialog is the
 * way in for callers and also works before the dialog exists.
 */
#include "gui/guide_source/pdf_conf.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "guide_source/guide_location.h"
#include "app/form_base.h"
#include "app/forms.h"
#include "app/program_location.h"
#include "gui/guide_source/folder_chooser.h"
#include "platform_qt/guard.h"
#include "platform_qt/qt_text.h"

namespace {

using ts::MakeLabel;

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* e = new QLineEdit(text, parent);
  e->setGeometry(x, y, w, 20);
  return e;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* c = new QCheckBox(text, parent);
  c->setGeometry(x, y, w, 17);
  // Both boxes made here start ticked, so a new dialog has the past download and the local copy
  // switched on.
  c->setChecked(true);
  return c;
}

// The form text of the folder of past guides: "past" below the program's
// folder, with the separator.
QString DefaultPastPath() {
  // No separator is put before "past", so the program folder's text must already end with one:
  // "/opt/ts/" gives "/opt/ts/past/".
  return ts::PathToQString(ts::ProgramFolder()) + QStringLiteral("past") + QDir::separator();
}

}  // namespace

TForm6::TForm6(QWidget* parent) : TDialogForm(QStringLiteral("PDF設定"), 402, 349, parent) {
  setObjectName(QStringLiteral("Form6"));
  Label1 = MakeLabel(this, QStringLiteral("取得ベースURL"), 8, 10);
  Edit1 = MakeEdit(this, ts::FromSjis(ts::kDefaultNowBase), 8, 26, 386);
  Label2 = MakeLabel(this, QStringLiteral("先週のPDFのあるURL"), 8, 56);
  Edit2 = MakeEdit(this, ts::FromSjis(ts::kDefaultLastBase), 8, 72, 386);

  GroupBox1 = new QGroupBox(QStringLiteral("過去の番組表"), this);
  GroupBox1->setGeometry(8, 102, 386, 204);
  // The group box is the parent from here on, so positions count from its corner: Edit3 at 12, 62
  // lies at 20, 164 in the dialog.
  CheckBox1 = MakeCheckBox(GroupBox1, QStringLiteral("過去の番組表のオートダウンロード"), 12, 20, 260);
  Label3 = MakeLabel(GroupBox1, QStringLiteral("ベースURL"), 12, 46);
  Edit3 = MakeEdit(GroupBox1, ts::FromSjis(ts::kDefaultPastBase), 12, 62, 362);
  Label4 = MakeLabel(GroupBox1, QStringLiteral("PDFファイル名"), 12, 90);
  Edit4 = MakeEdit(GroupBox1, ts::FromSjis(ts::kDefaultPdfName), 12, 106, 362);
  CheckBox2 = MakeCheckBox(GroupBox1, QStringLiteral("ローカルに蓄積"), 12, 134, 200);
  Label5 = MakeLabel(GroupBox1, QStringLiteral("保存先パス"), 12, 158);
  // Past guides are kept apart from the current week's, in "past" below the
  // folder an empty guide path stands for.
  Edit5 = MakeEdit(GroupBox1, DefaultPastPath(), 12, 174, 296);
  Button1 = new QPushButton(QStringLiteral("参照"), GroupBox1);
  Button1->setGeometry(316, 173, 58, 22);

  Button2 = new QPushButton(QStringLiteral("OK"), this);
  Button2->setGeometry(238, 316, 75, 25);
  Button2->setDefault(true);
  Button3 = new QPushButton(QStringLiteral("キャンセル"), this);
  Button3->setGeometry(319, 316, 75, 25);

  ts::ConnectGuarded(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
  // OK and cancel only end the dialog; neither handler here puts earlier field contents back.
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm6::Button1Click() {
  // Without a chosen folder the field keeps its text.
  if (const auto folder = ts::BrowseForGuideFolder(Edit5->text())) Edit5->setText(*folder);
}

ts::GuideSettings TForm6::Settings() const {
  ts::GuideSettings s;
  // Addresses and the file name go back to Shift-JIS, the encoding their defaults came from, while
  // the folder becomes a path.
  s.NowBase = ts::ToSjis(Edit1->text());
  s.LastBase = ts::ToSjis(Edit2->text());
  s.PastDownload = CheckBox1->isChecked();
  s.PastBase = ts::ToSjis(Edit3->text());
  s.PdfName = ts::ToSjis(Edit4->text());
  s.SaveLocal = CheckBox2->isChecked();
  s.PastPath = ts::QStringToPath(Edit5->text());
  return s;
}

bool TForm6::ChecksForNewerVersion() const { return CheckBox1->isChecked(); }

ts::GuideSettings GuideSettingsOfDialog() {
  if (Form6 != nullptr) return Form6->Settings();
  ts::GuideSettings s;
  // Only the past folder depends on where the program lies, so it is filled in here; the other
  // values stay as GuideSettings initialises them.
  s.PastPath = ts::QStringToPath(DefaultPastPath());
  return s;
}
