// The guide source as the main window runs it: the date dialog that picks a
// past week.
#include "guide_source_window_test.h"

// The starting date is not the Monday of the running week but the one before it: from Thursday 13
// December that week began on the 10th, so picker and RememberedMonday both start at the 3rd. The
// maximum is the creation day itself, which leaves the 10th selectable.
void GuideSourceWindowTest::dateDialogStartsAtTheMondayOfItsFormDate() {
  // Created on Thursday 13 December 2001 (initTestCase).
  TForm7 fresh;
  QCOMPARE(fresh.DateTimePicker1->date(), QDate(2001, 12, 3));
  QCOMPARE(fresh.RememberedMonday, QDate(2001, 12, 3));
  QCOMPARE(fresh.DateTimePicker1->maximumDate(), QDate(2001, 12, 13));
  QCOMPARE(fresh.windowTitle(), QStringLiteral("日時選択"));
  QCOMPARE(fresh.Label1->text(), QStringLiteral("いつの番組を取得しますか？"));
  QCOMPARE(fresh.Button1->text(), QStringLiteral("OK"));
  QVERIFY(fresh.Button1->isDefault());
  QCOMPARE(fresh.Button2->text(), QStringLiteral("キャンセル"));
  QVERIFY(fresh.DateTimePicker1->calendarPopup());
  QCOMPARE(fresh.DateTimePicker1->text(), QStringLiteral("2001/12/03"));
}

// Refused days expect 3 December, the Monday a new dialog remembers, rather than the Monday
// nearest to the pick. Sunday the 9th is the day just before an accepted one, so it catches a
// check that is off by one.
void GuideSourceWindowTest::calendarRefusesADayOtherThanMonday_data() {
  QTest::addColumn<QDate>("picked");
  QTest::addColumn<QDate>("shown");
  QTest::addColumn<bool>("refused");
  QTest::newRow("Monday") << QDate(2001, 12, 10) << QDate(2001, 12, 10) << false;
  QTest::newRow("Wednesday") << QDate(2001, 12, 12) << QDate(2001, 12, 3) << true;
  QTest::newRow("Sunday") << QDate(2001, 12, 9) << QDate(2001, 12, 3) << true;
}
// Through the picker's own calendar: the day is clicked, the calendar
// closes, and the check runs.
void GuideSourceWindowTest::calendarRefusesADayOtherThanMonday() {
  QFETCH(QDate, picked);
  QFETCH(QDate, shown);
  QFETCH(bool, refused);
  TForm7 dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCalendarWidget* calendar = dialog.DateTimePicker1->calendarWidget();
  QWidget* popup = calendar->window();
  // The calendar must sit in a window of its own, or the later visibility check would be about the
  // dialog.
  QVERIFY(popup != &dialog);
  popup->show();
  QVERIFY(QTest::qWaitForWindowExposed(popup));
  ts::ScopedPrompts prompts;

  // Emitting the signal takes the place of a mouse click on the day. It closes the popup at once,
  // but the Monday check waits for the event loop, so the date is compared once before and once
  // after processEvents.
  emit calendar->clicked(picked);

  QVERIFY(!popup->isVisible());
  QCOMPARE(dialog.DateTimePicker1->date(), picked);  // the check is still to come
  QCoreApplication::processEvents();
  QCOMPARE(prompts->Messages(), refused ? QStringList{"月曜日を選択してください。"} : QStringList());
  QCOMPARE(dialog.DateTimePicker1->date(), shown);
  QCOMPARE(dialog.RememberedMonday, shown);
}

// Calls the close-up handler directly, so no popup or event loop is needed. The 10th passes and
// replaces the remembered 3rd; refusing the 12th must then bring back the 10th, not the starting
// date.
void GuideSourceWindowTest::theLastAcceptedMondayComesBack() {
  TForm7 dialog;
  ts::ScopedPrompts prompts;
  dialog.DateTimePicker1->setDate(QDate(2001, 12, 10));
  dialog.DateTimePicker1CloseUp();
  dialog.DateTimePicker1->setDate(QDate(2001, 12, 12));
  dialog.DateTimePicker1CloseUp();
  QCOMPARE(prompts->Messages(), QStringList{"月曜日を選択してください。"});
  QCOMPARE(dialog.DateTimePicker1->date(), QDate(2001, 12, 10));
}

// A day typed into the field never met the calendar's check: OK takes
// only a Monday and keeps the dialog open otherwise.
void GuideSourceWindowTest::okTakesOnlyAMonday() {
  TForm7 dialog;
  dialog.show();
  ts::ScopedPrompts prompts;
  dialog.DateTimePicker1->setDate(QDate(2001, 12, 12));
  dialog.Button1->click();
  QCOMPARE(prompts->Messages(), QStringList{"月曜日を選択してください。"});
  QVERIFY(dialog.isVisible());
  // No other Monday has been accepted in this dialog yet, so the refusal falls back to the
  // starting date.
  QCOMPARE(dialog.DateTimePicker1->date(), QDate(2001, 12, 3));
  dialog.DateTimePicker1->setDate(QDate(2001, 12, 10));
  dialog.Button1->click();
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Cancelled: the week shown is the current one again; nothing is
// reloaded, and the folder is the current week's, not the past week's
// shown before.
void GuideSourceWindowTest::cancellingTheDateDialog() {
  LoadLocalGuide("402", "前の曲");
  SelectRememberedWeek("20011203");
  Form1->Edit1Exit();
  // Precondition: without a past week's folder here, the final folder comparison would prove
  // nothing.
  QVERIFY(ts::PathToQString(Form1->night().GuideFolder()).contains("20011203"));
  const int items = Form1->View().ComboBox5->count();
  const int count = ts::PastDateCount(Form1->View());
  ts::ScopedPrompts prompts;
  prompts->modalAnswers.push_back([](QWidget*) { return int(QDialog::Rejected); });
  // A marker text: a reload would write its own status over it.
  Form1->SetStatus("前");

  // Entry 2 opens the date dialog. The handler is called by hand after the index is set, and the
  // queued answer closes the dialog as rejected.
  Form1->View().ComboBox5->setCurrentIndex(2);
  Form1->ComboBox5Change();

  QCOMPARE(Form1->View().ComboBox5->currentIndex(), 0);
  QCOMPARE(Form1->View().ComboBox5->currentText(), QStringLiteral("現在"));
  QCOMPARE(Form1->View().ComboBox5->count(), items);
  QCOMPARE(ts::PastDateCount(Form1->View()), count);
  QVERIFY(server_->Requests().empty());
  QCOMPARE(Form1->StatusText(), QStringLiteral("前"));
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), Guides());
}

// Accepted dates are appended without a check for duplicates. With n entries before, the two new
// ones land at n and n + 1, and the last one is selected.
void GuideSourceWindowTest::theSameMondayTwiceIsAddedTwice() {
  const int items = Form1->View().ComboBox5->count();
  const int count = ts::PastDateCount(Form1->View());
  ts::ScopedPrompts prompts;
  for (int i = 0; i < 2; ++i)
    prompts->modalAnswers.push_back([](QWidget* d) {
      // The cast holds because the only modal dialog opened here is the date dialog.
      static_cast<TForm7*>(d)->DateTimePicker1->setDate(QDate(2001, 12, 10));
      return int(QDialog::Accepted);
    });
  for (int i = 0; i < 2; ++i) {
    // Accepting a date moves the selection to the new entry, so each round has to choose entry 2
    // again.
    Form1->View().ComboBox5->setCurrentIndex(2);
    Form1->ComboBox5Change();
  }
  QCOMPARE(Form1->View().ComboBox5->count(), items + 2);
  QCOMPARE(Form1->View().ComboBox5->itemText(items), QStringLiteral("20011210"));
  QCOMPARE(Form1->View().ComboBox5->itemText(items + 1), QStringLiteral("20011210"));
  QCOMPARE(Form1->View().ComboBox5->currentIndex(), items + 1);
  QCOMPARE(ts::PastDateCount(Form1->View()), count + 2);
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), root_ + kSep + "past" + kSep + "20011210" + kSep);
  QVERIFY(server_->Requests().empty());  // no channel chosen: nothing loaded
}
