/*
 * Keeps the status text in StatusBar1 alone, which must already exist.
 */
#include "app/main_view.h"

#include <QStatusBar>

namespace ts {

void MainView::SetStatus(const QString& text) const { StatusBar1->showMessage(text); }

QString MainView::StatusText() const { return StatusBar1->currentMessage(); }

}  // namespace ts
