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

// Notes beside the items: in the opened list each item's note is drawn after
// its text, and the box's tooltip is the chosen item's note (an hour "2"
// with "5:00～6:00 朝のクラシック"). The items' own texts, their order and
// the chosen index stay as they are. One note per item, in item order; an
// item without a note shows its text alone. Shown as plain text.
void SetItemNotes(QComboBox& combo, const QStringList& notes);
// The note of item `index` (empty when it has none).
QString ItemNote(const QComboBox& combo, int index);

// The width the opened list of `combo` needs to show every item whole: the
// longest item with its margins, the list's frame, and the scroll bar when
// the items do not all fit.
int PopupWidthForItems(const QComboBox& combo);

}  // namespace ts
