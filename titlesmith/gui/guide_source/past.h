#pragma once
// The past-guide date dialog: the user picks the Monday of the week whose
// guide shall be fetched.
#include <QDate>
#include <QString>
#include <optional>

#include "app/form_base.h"

class QDateEdit;
class QLabel;
class QPushButton;

class TForm7 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);

  QLabel* Label1;
  QDateEdit* DateTimePicker1;
  QPushButton* Button1;  // "OK"
  QPushButton* Button2;  // "キャンセル"

  // The last date the dialog accepted; always a Monday.
  QDate RememberedMonday;

  // Runs once, when the dialog is created at program start: the picker
  // starts at the Monday on or before its form date, and no date after
  // today can be picked.
  void FormCreate();
  // The drop-down calendar closed: a Monday is remembered, any other day is
  // refused and the remembered Monday comes back.
  void DateTimePicker1CloseUp();

  // Shows the dialog modally: the chosen Monday as "yyyymmdd" (for example
  // 20011203) when it ends with OK, nullopt otherwise.
  std::optional<QString> AskPastWeek();

  // The form date of the picker, 6 December 2001.
  static QDate FormDate() { return QDate(2001, 12, 6); }

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool RefuseIfNotMonday();
  QWidget* calendarPopup_ = nullptr;
};
