/*
 * Builds the past-guide date dialog entirely through its TDialogForm base constructor.
 */
#include "guide_source/past.h"

TForm7::TForm7(QWidget* parent) : TDialogForm(QStringLiteral("日時選択"), 201, 88, parent) {}
