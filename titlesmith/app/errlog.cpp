/*
 * Builds the log dialog and moves lines in and out of its text box. Appended lines become
 * paragraphs there and are split at line feeds when read, so what the user edits in the box is
 * read back too.
 */
#include "app/errlog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform_qt/prompts.h"

TForm3::TForm3(QWidget* parent) : TDialogForm(QStringLiteral("エラーログ"), 381, 269, parent) {
  setObjectName(QStringLiteral("Form3"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(8, 8, 361, 225);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(152, 240, 75, 25);
  Button1->setDefault(true);
  Button1->setAutoDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm3::Clear() { Memo1->clear(); }

void TForm3::AppendLine(const QString& line) { Memo1->appendPlainText(line); }

QStringList TForm3::Lines() const {
  const QString text = Memo1->toPlainText();
  // Splitting an empty text would give a list with one empty string, so an empty box is answered
  // separately.
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

int TForm3::ShowLog() { return ts::CurrentPrompts().ShowModal(this); }
