#pragma once
#include "app/form_base.h"

// The past-guide date dialog.
class TForm7 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);
};
