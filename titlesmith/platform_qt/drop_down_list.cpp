#include "platform_qt/drop_down_list.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace ts {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

int PopupWidthForItems(const QComboBox& combo) {
  QAbstractItemView* view = combo.view();
  int width = view->sizeHintForColumn(combo.modelColumn()) + 2 * view->frameWidth();
  if (combo.count() > combo.maxVisibleItems()) width += view->verticalScrollBar()->sizeHint().width();
  return width;
}

void DropDownList::showPopup() {
  // Items change while the program runs (the hours of a guide, remembered
  // past weeks), so the width is worked out each time the list opens. The
  // list is never narrower than the box.
  view()->setMinimumWidth(PopupWidthForItems(*this));
  QComboBox::showPopup();
}

}  // namespace ts
