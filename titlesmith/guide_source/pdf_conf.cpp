/*
 * Builds the guide settings dialog by passing fixed arguments to TDialogForm.
 */
#include "guide_source/pdf_conf.h"

TForm6::TForm6(QWidget* parent) : TDialogForm(QStringLiteral("PDF設定"), 402, 349, parent) {}
