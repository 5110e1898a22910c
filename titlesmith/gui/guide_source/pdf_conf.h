#pragma once
// The guide (PDF) settings dialog. Its seven setting controls hold where the
// guides are fetched from and where past guides are kept; they are read
// wherever the settings are needed, so the dialog's result does not matter.
#include "app/form_base.h"
#include "guide_source/guide_location.h"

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

  // The six guide settings as the controls hold them now (PdfPath, the main
  // window's guide path, is left empty).
  ts::GuideSettings Settings() const;
  // Whether the about box asks for the latest version: the same switch as
  // the automatic download of past guides.
  bool ChecksForNewerVersion() const;
};

// The guide settings as the dialog's controls hold them now (Form6), or as a
// new dialog would show them while it does not exist (a test without the
// program's windows): what the main window's handlers read.
ts::GuideSettings GuideSettingsOfDialog();
