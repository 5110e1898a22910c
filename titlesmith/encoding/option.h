#pragma once
#include "app/form_base.h"

// The encode settings dialog.
class TForm5 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
};
