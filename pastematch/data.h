#pragma once
// The data window: both texts of a pair, as they were compared.
#include <QLabel>
#include <QWidget>

#include "memo.h"

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  pm::ShiftJisMemo* Memo1;  // first text of the pair
  pm::ShiftJisMemo* Memo2;  // second text of the pair
};

extern TForm2* Form2;
