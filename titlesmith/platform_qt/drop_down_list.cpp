#include "platform_qt/drop_down_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <algorithm>

namespace ts {

namespace {

constexpr int kItemNoteRole = Qt::UserRole + 1;

// Draws an item as usual, then its note after the widest item text, so the
// notes of all items start in one column.
class NoteDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString note = index.data(kItemNoteRole).toString();
    if (note.isEmpty()) return;
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const int left = option.rect.left() + NoteColumn(item, *index.model());
    const QRect room(left, option.rect.top(), option.rect.right() - left, option.rect.height());
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                       option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      item.fontMetrics.elidedText(note, Qt::ElideRight, room.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString note = index.data(kItemNoteRole).toString();
    if (note.isEmpty()) return size;
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    size.setWidth(std::max(size.width(), NoteColumn(item, *index.model()) + item.fontMetrics.horizontalAdvance(note) +
                                             item.fontMetrics.averageCharWidth()));
    return size;
  }

 private:
  // Where the notes start: after the widest item text and a gap.
  int NoteColumn(const QStyleOptionViewItem& option, const QAbstractItemModel& model) const {
    int widest = 0;
    for (int row = 0; row < model.rowCount(); ++row)
      widest = std::max(widest, QStyledItemDelegate::sizeHint(option, model.index(row, 0)).width());
    return widest + option.fontMetrics.horizontalAdvance(QStringLiteral("　"));
  }
};

// A note comes from outside the program (the guide): never read as markup.
QString PlainTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

}  // namespace

void SetItemNotes(QComboBox& combo, const QStringList& notes) {
  if (!dynamic_cast<NoteDelegate*>(combo.itemDelegate())) {
    combo.setItemDelegate(new NoteDelegate(&combo));
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo,
                     [&combo](int index) { combo.setToolTip(PlainTip(ItemNote(combo, index))); });
  }
  for (int i = 0; i < combo.count(); ++i)
    combo.setItemData(i, i < notes.size() ? notes[i] : QString(), kItemNoteRole);
  combo.setToolTip(PlainTip(ItemNote(combo, combo.currentIndex())));
}

QString ItemNote(const QComboBox& combo, int index) {
  return index >= 0 && index < combo.count() ? combo.itemData(index, kItemNoteRole).toString() : QString();
}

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
