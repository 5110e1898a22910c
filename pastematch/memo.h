#pragma once
// The text boxes of the data window hold what a Shift-JIS text box would:
// a paste goes through code page 932 on its way in, and the text is read and
// written as Shift-JIS bytes with CR LF line breaks, the form it has on the
// clipboard. A character code page 932 cannot hold is kept as itself (see
// sjis::FromUtf8), never turned into "?".
#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace pm {

// QString to Shift-JIS bytes; every line break becomes CR LF.
std::string ToShiftJis(const QString& text);
// Shift-JIS bytes to QString; CR LF (and a lone CR or LF) becomes one line break.
QString FromShiftJis(std::string_view bytes);

class ShiftJisMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ShiftJisMemo(QWidget* parent = nullptr);

  std::string ShiftJisText() const;
  void SetShiftJisText(std::string_view bytes);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace pm
