#pragma once
#include "app/form_base.h"

// The guide (PDF) settings dialog.
class TForm6 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);
};
