#pragma once
// The main window: two options and the paste button that takes the two texts
// of a pair one after the other and says whether they match.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace pm {
class ShiftJisMemo;
}

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  QLabel* Label1;
  QCheckBox* CheckBox1;  // remove spaces and line breaks
  QCheckBox* CheckBox2;  // character conversion for Kirivox
  QPushButton* Button1;  // paste
  QPushButton* Button2;  // show data

  void Button1Click();
  void Button2Click();

 private:
  // 0: the next paste is the first of a pair; 1: it is the second.
  int PasteCount = 0;

  // Runs the steps the options ask for on the box's text and writes each
  // group's result back into the box.
  void NormaliseInPlace(pm::ShiftJisMemo* memo) const;
};

extern TForm1* Form1;
