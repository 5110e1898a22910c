#pragma once
// The guide (PDF) settings dialog. Its seven setting controls hold where the
// guides are fetched from and where past guides are kept; they are read
// wherever the settings are needed, so the dialog's result does not matter.
#include "app/form_base.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm6 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;  // NowBase: base address of the current week's guides
  QLabel* Label2;
  QLineEdit* Edit2;  // LastBase: base address of last week's guides
  QGroupBox* GroupBox1;
  QCheckBox* CheckBox1;  // PastDownload (also: the about box checks for a newer version)
  QLabel* Label3;
  QLineEdit* Edit3;  // PastBase
  QLabel* Label4;
  QLineEdit* Edit4;  // PdfName, a pattern with %date% and %channel%
  QCheckBox* CheckBox2;  // SaveLocal
  QLabel* Label5;
  QLineEdit* Edit5;  // PastPath
  QPushButton* Button1;  // "参照": browse for PastPath
  QPushButton* Button2;  // "OK"
  QPushButton* Button3;  // "キャンセル"

  void Button1Click();
};
