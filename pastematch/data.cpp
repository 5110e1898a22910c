/*
 * Builds the data window, two captions above two side-by-side boxes, all children of the form,
 * which deletes them with itself. Form2 stays null until main sets it.
 */
#include "data.h"

#include "window_font.h"

TForm2* Form2 = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

pm::ShiftJisMemo* MakeMemo(QWidget* parent, int left, int top, int width, int height) {
  auto* memo = new pm::ShiftJisMemo(parent);
  memo->setGeometry(left, top, width, height);
  return memo;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  setFont(pm::ProgramFont());
  setWindowTitle(QStringLiteral("貼り付けたデータ"));
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  pm::PlaceWindow(this, 337, 245, 513, 372);

  Label1 = MakeLabel(this, QStringLiteral("データ１"), 8, 8);
  Label2 = MakeLabel(this, QStringLiteral("データ２"), 256, 8);
  // The client area is 505 × 345 (513 - 8, 372 - 8 - 19), leaving 8 pixels right of Memo2 and
  // below both.
  Memo1 = MakeMemo(this, 8, 24, 241, 313);
  Memo2 = MakeMemo(this, 256, 24, 241, 313);
}
