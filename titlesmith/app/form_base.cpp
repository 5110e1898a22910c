#include "app/form_base.h"

#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "app/main_form.h"
#include "platform_qt/screen_place.h"

namespace ts {

QFont ProgramFont() {
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

void InstallFontSubstitutes() {
  // IPA P Gothic is proportional like MS P Gothic and has the same metrics
  // class; the others are fallbacks should it be missing.
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック"),
                              QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
}

namespace {
constexpr const char* kTextInset = "narrowDropDownTextInset";
constexpr const char* kArrowWidth = "narrowDropDownArrowWidth";
}  // namespace

void NarrowDropDown(QWidget* comboBox, int textInset, int arrowWidth) {
  comboBox->setProperty(kTextInset, textInset);
  comboBox->setProperty(kArrowWidth, arrowWidth);
}

bool NarrowDropDownOf(const QWidget* comboBox, int* textInset, int* arrowWidth) {
  if (comboBox == nullptr) return false;
  const QVariant inset = comboBox->property(kTextInset);
  const QVariant arrow = comboBox->property(kArrowWidth);
  if (!inset.isValid() || !arrow.isValid()) return false;
  *textInset = inset.toInt();
  *arrowWidth = arrow.toInt();
  return true;
}

}  // namespace ts

TDialogForm::TDialogForm(const QString& caption, int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(caption);
  setFont(ts::ProgramFont());
  setFixedSize(clientWidth, clientHeight);
}

void TDialogForm::showEvent(QShowEvent* event) {
  if (Form1) {
    // Centred on the main window, and wholly on its screen. Before its first
    // showing the dialog's frame is not known yet: it gets the main window's.
    const QMargins frame = windowHandle() && !windowHandle()->frameMargins().isNull()
                               ? windowHandle()->frameMargins()
                               : (Form1->windowHandle() ? Form1->windowHandle()->frameMargins() : QMargins());
    const QSize outer = size().grownBy(frame);
    const QRect main = Form1->frameGeometry();
    move(ts::PlaceOnScreen(QRect(main.center() - QPoint(outer.width() / 2, outer.height() / 2), outer)));
  }
  QDialog::showEvent(event);
}
