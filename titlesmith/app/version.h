#pragma once
#include "app/form_base.h"

// The about box with the version check.
class TForm4 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
};
