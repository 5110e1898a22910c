#include "recordings/editform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm2::TForm2(QWidget* parent) : TDialogForm(QStringLiteral("ファイル名の編集"), 417, 137, parent) {
  // Each label sits above its field, sized to its text so that it does not
  // reach under the field.
  Label1 = new QLabel(QStringLiteral("変換元"), this);
  Label1->move(8, 8);
  Label1->adjustSize();
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(8, 24, 401, 20);
  Label2 = new QLabel(QStringLiteral("変換先"), this);
  Label2->move(8, 52);
  Label2->adjustSize();
  Edit2 = new QLineEdit(this);
  Edit2->setGeometry(8, 68, 401, 20);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(254, 104, 75, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
  Button2->setGeometry(334, 104, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}
