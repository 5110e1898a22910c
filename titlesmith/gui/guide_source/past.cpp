#include "gui/guide_source/past.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "platform_qt/clock.h"
#include "platform_qt/guard.h"
#include "platform_qt/prompts.h"

namespace {

bool IsMonday(const QDate& date) { return date.dayOfWeek() == Qt::Monday; }

QDate MondayOnOrBefore(const QDate& date) { return date.addDays(-(date.dayOfWeek() - Qt::Monday)); }

}  // namespace

TForm7::TForm7(QWidget* parent) : TDialogForm(QStringLiteral("日時選択"), 201, 88, parent) {
  setObjectName(QStringLiteral("Form7"));
  Label1 = new QLabel(QStringLiteral("いつの番組を取得しますか？"), this);
  Label1->move(8, 8);
  Label1->adjustSize();

  DateTimePicker1 = new QDateEdit(this);
  DateTimePicker1->setGeometry(8, 26, 185, 21);
  DateTimePicker1->setCalendarPopup(true);
  // The date and its calendar as a Japanese desktop shows them, whatever the
  // system's locale: the short date format, month and weekday names.
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  DateTimePicker1->setLocale(japanese);
  DateTimePicker1->setDisplayFormat(japanese.dateFormat(QLocale::ShortFormat));
  DateTimePicker1->setDate(FormDate());

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(24, 57, 75, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
  Button2->setGeometry(104, 57, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  // The calendar pop-up is a window of its own and costly to build: it is
  // made when the dialog is first shown (see eventFilter), not at start.
  installEventFilter(this);

  FormCreate();
}

void TForm7::FormCreate() {
  DateTimePicker1->setDate(MondayOnOrBefore(DateTimePicker1->date()));
  RememberedMonday = DateTimePicker1->date();
  DateTimePicker1->setMaximumDate(ts::Now().date());
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::Show && !calendarPopup_) {
    // The picker has no event of its own for its calendar closing; the
    // calendar's pop-up window hiding is that moment. The check runs once the
    // pop-up has handed its date to the picker (it does so while hiding).
    DateTimePicker1->calendarWidget();  // makes the pop-up
    calendarPopup_ = DateTimePicker1->findChild<QWidget*>(QStringLiteral("qt_datetimedit_calendar"));
    if (calendarPopup_) calendarPopup_->installEventFilter(this);
  }
  if (watched == calendarPopup_ && event->type() == QEvent::Hide)
    QMetaObject::invokeMethod(this, [this] { ts::Guarded([this] { DateTimePicker1CloseUp(); }); },
                              Qt::QueuedConnection);
  return TDialogForm::eventFilter(watched, event);
}

bool TForm7::RefuseIfNotMonday() {
  const QDate date = DateTimePicker1->date();
  if (IsMonday(date)) {
    RememberedMonday = date;
    return false;
  }
  ts::CurrentPrompts().Message(QStringLiteral("月曜日を選択してください。"));
  DateTimePicker1->setDate(RememberedMonday);
  return true;
}

void TForm7::DateTimePicker1CloseUp() { RefuseIfNotMonday(); }

void TForm7::done(int result) {
  // A date typed into the field never went through the calendar's check;
  // past guides are named by their Monday, so OK takes only a Monday.
  if (result == QDialog::Accepted && RefuseIfNotMonday()) return;
  TDialogForm::done(result);
}

std::optional<QString> TForm7::AskPastWeek() {
  if (ts::CurrentPrompts().ShowModal(this) != QDialog::Accepted) return std::nullopt;
  return DateTimePicker1->date().toString(QStringLiteral("yyyyMMdd"));
}
