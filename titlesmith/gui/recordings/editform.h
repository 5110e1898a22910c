#pragma once
#include <QString>
#include <optional>

#include "app/form_base.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The file-name edit dialog: the recording (変換元) and the name it gets (変換先).
class TForm2 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* Button1;
  QPushButton* Button2;

 protected:
  // A file dropped on Edit1 gives its path as this system writes it, in
  // place of the field's text, not the file:/// address a file manager sends.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace ts {

// The row's recording and new name as the user left them in the dialog.
struct RowEdit {
  QString source;
  QString name;
};

// The dialog (Form2) shown with a row's recording and name; its two fields
// when the user pressed OK, nullopt when cancelled or when the dialog does
// not exist.
std::optional<RowEdit> AskRowEdit(const QString& source, const QString& name);

}  // namespace ts
