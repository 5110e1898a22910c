#include "app/errlog.h"

TForm3::TForm3(QWidget* parent) : TDialogForm(QStringLiteral("エラーログ"), 381, 269, parent) {}
