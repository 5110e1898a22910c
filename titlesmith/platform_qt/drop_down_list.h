#pragma once
// A drop-down list of fixed items (the user picks, cannot type) whose opened
// list is wide enough for its longest item, however narrow the box itself
// is: the channel box is 42 pixels wide, and a list as narrow as the box
// would show every channel number cut short.
#include <QComboBox>

namespace ts {

class DropDownList : public QComboBox {
  Q_OBJECT
 public:
  explicit DropDownList(QWidget* parent = nullptr);
  void showPopup() override;
};

// The width the opened list of `combo` needs to show every item whole: the
// longest item with its margins, the list's frame, and the scroll bar when
// the items do not all fit.
int PopupWidthForItems(const QComboBox& combo);

}  // namespace ts
