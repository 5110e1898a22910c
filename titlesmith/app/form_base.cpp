#include "app/form_base.h"

#include <QFont>
#include <QScreen>
#include <QShowEvent>

#include "app/main_form.h"

namespace ts {

QFont ProgramFont() {
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(12);
  return font;
}

void InstallFontSubstitutes() {
  // IPA P Gothic is proportional like MS P Gothic and has the same metrics
  // class; the others are fallbacks should it be missing.
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック"),
                              QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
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
    const QRect main = Form1->frameGeometry();
    move(main.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}
