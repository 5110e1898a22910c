#include "memo.h"

#include <QMimeData>
#include <QTextDocument>

#include "shift_jis.h"

namespace pm {

std::string ToShiftJis(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  s.replace(QChar::ParagraphSeparator, QChar(u'\n'));
  s.replace(QChar::LineSeparator, QChar(u'\n'));
  s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return sjis::FromUtf8(s.toStdString());
}

QString FromShiftJis(std::string_view bytes) {
  QString s = QString::fromStdString(sjis::ToUtf8(bytes));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  return s;
}

ShiftJisMemo::ShiftJisMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // A memo with a vertical scroll bar only: the bar is always there and long
  // lines wrap at the box's edge.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

std::string ShiftJisMemo::ShiftJisText() const { return ToShiftJis(toPlainText()); }

void ShiftJisMemo::SetShiftJisText(std::string_view bytes) { setPlainText(FromShiftJis(bytes)); }

void ShiftJisMemo::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;  // nothing that is text: nothing pasted
  QMimeData asShiftJis;
  asShiftJis.setText(FromShiftJis(ToShiftJis(source->text())));
  QPlainTextEdit::insertFromMimeData(&asShiftJis);
}

}  // namespace pm
