#pragma once
#include <QStringList>

#include "app/form_base.h"

class QPlainTextEdit;
class QPushButton;

// The error log window: one line per item that a conversion run could not
// do, or the one line of a run that went well. The box is the log's only
// store: its lines stay until the next run clears them.
class TForm3 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;  // editable, long lines wrap, no scroll bars
  QPushButton* Button1;   // "OK", the default button

  // Empties the box.
  void Clear();
  // Adds one line at the end.
  void AppendLine(const QString& line);
  // The box's lines, in order (none when it is empty).
  QStringList Lines() const;
  // Shows the window modally, centred on the main window; returns when the
  // user presses OK or closes it.
  int ShowLog();
};
