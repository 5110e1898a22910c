#include "main.h"

#include <exception>

#include "data.h"
#include "memo.h"
#include "normalize.h"
#include "prompts.h"
#include "window_font.h"

TForm1* Form1 = nullptr;

namespace {

// An error escaping a handler is shown, and the program keeps running.
template <typename Handler>
void Guarded(Handler handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    pm::CurrentPrompts().Error(QString::fromLocal8Bit(e.what()));
  }
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int left, int top) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(left, top, 75, 25);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, int left, int top, int width) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(left, top, width, 17);
  box->setChecked(true);
  return box;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setFont(pm::ProgramFont());
  setWindowTitle(QStringLiteral("クリップボードベリファイプログラム"));
  pm::PlaceWindow(this, 430, 367, 331, 147);

  Label1 = new QLabel(QStringLiteral("2回ペーストすることでその二つが一致しているか判別します"), this);
  Label1->move(8, 8);
  Label1->adjustSize();
  CheckBox1 = MakeCheckBox(this, QStringLiteral("スペースと改行を除去"), 16, 32, 137);
  CheckBox2 = MakeCheckBox(this, QStringLiteral("Kirivox向け文字変換"), 16, 56, 129);
  Button1 = MakeButton(this, QStringLiteral("ペースト"), 72, 88);
  Button2 = MakeButton(this, QStringLiteral("データ表示"), 168, 88);

  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
}

void TForm1::NormaliseInPlace(pm::ShiftJisMemo* memo) const {
  if (CheckBox1->isChecked()) memo->SetShiftJisText(pm::RemoveSpacesAndLineBreaks(memo->ShiftJisText()));
  if (CheckBox2->isChecked()) memo->SetShiftJisText(pm::ConvertForKirivox(memo->ShiftJisText()));
}

void TForm1::Button1Click() {
  if (PasteCount == 0) {
    Form2->Memo1->clear();
    Form2->Memo2->clear();
    Form2->Memo1->paste();
    NormaliseInPlace(Form2->Memo1);
    PasteCount = 1;
    return;
  }

  // The box's own paste puts the text at the caret, so whatever the user
  // typed into Memo2 since the first paste stays and is compared too.
  Form2->Memo2->paste();
  NormaliseInPlace(Form2->Memo2);
  switch (pm::Compare(Form2->Memo1->ShiftJisText(), Form2->Memo2->ShiftJisText())) {
    case pm::Comparison::LengthDiffers:
      pm::CurrentPrompts().Message(QStringLiteral("データの長さが違います"));
      break;
    case pm::Comparison::ContentDiffers:
      pm::CurrentPrompts().Message(QStringLiteral("異なるデータです"));
      break;
    case pm::Comparison::Same:
      pm::CurrentPrompts().Message(QStringLiteral("2つのデータは同じです"));
      break;
  }
  PasteCount = 0;
}

void TForm1::Button2Click() {
  // Not modal: the main window stays usable, and the boxes show each later
  // paste as it is written into them.
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}
