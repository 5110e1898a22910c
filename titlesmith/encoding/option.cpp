/*
 * Constructs the encode settings dialog by handing its base class a fixed title.
 */
#include "encoding/option.h"

TForm5::TForm5(QWidget* parent) : TDialogForm(QStringLiteral("エンコード設定"), 255, 204, parent) {}
