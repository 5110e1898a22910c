#pragma once
// What every dialog of the program shares: a fixed dialog frame of a given
// client size, the program's font, and centring on the main window each time
// it is shown.
#include <QDialog>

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
// Registers the substitutes for the program's font family.
void InstallFontSubstitutes();
}  // namespace ts
