#pragma once
// What every dialog of the program shares: a fixed dialog frame of a given
// client size, the program's font, and centring on the main window each time
// it is shown.
#include <QDialog>

class QLabel;

class TDialogForm : public QDialog {
  Q_OBJECT
 public:
  TDialogForm(const QString& caption, int clientWidth, int clientHeight, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

namespace ts {
// "ＭＳ Ｐゴシック" at 12 pixels (9 point); the installed Japanese font stands in for it.
QFont ProgramFont();
// A label of its text's own size at a designer's place.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y);
// Registers the substitutes for the program's font family.
void InstallFontSubstitutes();
// A drop-down whose designer width leaves too little room between the
// style's margins and arrow: its text starts textInset pixels inside the
// frame and its arrow is arrowWidth pixels wide. The program's style (the
// one SetUpApplication installs) draws it so; other styles ignore it.
void NarrowDropDown(QWidget* comboBox, int textInset, int arrowWidth);
// The arrow width and text inset NarrowDropDown gave the widget, or false.
bool NarrowDropDownOf(const QWidget* comboBox, int* textInset, int* arrowWidth);
}  // namespace ts
