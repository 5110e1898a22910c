#pragma once
#include "app/form_base.h"

// The error log window: one line per item that a conversion run could not do.
class TForm3 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
};
