#include "app/version.h"

TForm4::TForm4(QWidget* parent) : TDialogForm(QStringLiteral("バージョン情報"), 286, 132, parent) {}
