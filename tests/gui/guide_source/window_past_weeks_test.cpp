// The guide source as the main window runs it: past weeks, kept or fetched
// again.
#include "guide_source_window_test.h"

// With SaveLocal off no past guide is kept: each load of a past week
// fetches that week's guide, and no week ever reads another's. The past
// path is the current week's folder, as with the default settings both are
// the program folder, and then empty: never the working folder.
void GuideSourceWindowTest::aPastWeekNotKeptIsFetchedForEachLoad_data() {
  QTest::addColumn<bool>("emptyPastPath");
  QTest::newRow("past path is the guide folder") << false;
  QTest::newRow("empty past path") << true;
}
void GuideSourceWindowTest::aPastWeekNotKeptIsFetchedForEachLoad() {
  QFETCH(bool, emptyPastPath);
  Form6->CheckBox2->setChecked(false);
  // Guides() already holds this week's 401.pdf, the same name a past guide for the channel would
  // have, so a mix-up would overwrite it or read it for the wrong week.
  Form6->Edit5->setText(emptyPastPath ? QString() : Guides());
  const QString working = root_ + kSep + "working";
  QVERIFY(QDir().mkpath(working));
  const QString before = QDir::currentPath();
  // An empty past path joined with a file name gives a relative path, which resolves against the
  // working folder. The test moves to an empty one, so that any file landing there is seen at the
  // end.
  QDir::setCurrent(working);
  const QString week1 = "/hack/kirivoxpdf/20011203/20011203_401.pdf";
  const QString week2 = "/hack/kirivoxpdf/20011126/20011126_401.pdf";
  server_->ServeOk(week1, Guide("三日の週の曲"));
  server_->ServeOk(week2, Guide("二十六日の週の曲"));
  // Read from disk without a request, so the list of requests is still empty at the first step.
  LoadLocalGuide("401", "今週の曲");
  ts::ScopedPrompts prompts;

  struct Step {
    QString week;  // "0" or a past week's date
    QString title;
    // The whole list of requests up to and including this step, as the server's record is not
    // cleared between steps.
    QStringList requests;
  };
  // Going back to 20011203 asks for week1 a second time, because nothing was kept from the first
  // step. The return to the current week reads the file on disk and adds no request.
  const Step steps[] = {
      {"20011203", "三日の週の曲", {week1}},
      {"20011126", "二十六日の週の曲", {week1, week2}},
      {"20011203", "三日の週の曲", {week1, week2, week1}},
      {"0", "今週の曲", {week1, week2, week1}},
  };
  for (const Step& step : steps) {
    if (step.week == "0") Form1->View().ComboBox5->setCurrentIndex(0);
    else SelectRememberedWeek(step.week);
    Form1->ComboBox5Change();
    QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf(step.title));
    QCOMPARE(RequestPaths(*server_), step.requests);
    QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
  }
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  QDir::setCurrent(before);
  QVERIFY(prompts->shown.empty());
  QCOMPARE(FilesIn(Guides()), QStringList{"401.pdf"});
  QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("今週の曲"));
  QCOMPARE(FilesIn(working), QStringList());
  // An empty guide path stands for the program folder, so that folder is checked for stray guides
  // as well.
  QCOMPARE(FilesIn(ts::PathToQString(ts::ProgramFolder())).filter(".pdf"), QStringList());
}

void GuideSourceWindowTest::pastWeekFromTheDateDialog_data() {
  QTest::addColumn<bool>("saveLocal");
  QTest::addColumn<QString>("pdfName");
  QTest::addColumn<QString>("remote");
  QTest::newRow("kept locally") << true << "%date%/%date%_%channel%.pdf"
                                << "/hack/kirivoxpdf/20011203/20011203_401.pdf";
  QTest::newRow("not kept locally") << false << "%date%/%date%_%channel%.pdf"
                                    << "/hack/kirivoxpdf/20011203/20011203_401.pdf";
  // Both placeholders occur twice here: with 20011203 and 401 the name becomes
  // 401/20011203-401-20011203.pdf. Replacing only the first match would leave a literal %date% in
  // the address.
  QTest::newRow("every placeholder replaced") << true << "%channel%/%date%-%channel%-%date%.pdf"
                                              << "/hack/kirivoxpdf/401/20011203-401-20011203.pdf";
  // Without placeholders the name is added to the base URL as it stands, so the week and channel
  // do not appear in the request.
  QTest::newRow("no placeholder") << true << "guide.pdf" << "/hack/kirivoxpdf/guide.pdf";
}
void GuideSourceWindowTest::pastWeekFromTheDateDialog() {
  QFETCH(bool, saveLocal);
  QFETCH(QString, pdfName);
  QFETCH(QString, remote);
  Form6->CheckBox2->setChecked(saveLocal);
  Form6->Edit4->setText(pdfName);
  server_->ServeOk(remote, Guide("昔の曲"));
  SelectChannel("401");
  const int itemsBefore = Form1->View().ComboBox5->count();
  const int countBefore = ts::PastDateCount(Form1->View());
  ts::ScopedPrompts prompts;
  // Stands in for the user, picking 3 December 2001 and accepting. It is queued first because the
  // dialog opens inside ComboBox5Change.
  prompts->modalAnswers.push_back([](QWidget* dialog) {
    auto* form7 = static_cast<TForm7*>(dialog);
    form7->DateTimePicker1->setDate(QDate(2001, 12, 3));
    return int(QDialog::Accepted);
  });

  // Entries 0 and 1 are the current and the last week; entry 2 opens the date dialog.
  Form1->View().ComboBox5->setCurrentIndex(2);
  Form1->ComboBox5Change();

  QCOMPARE(prompts->shown.size(), std::size_t(1));
  QCOMPARE(prompts->shown[0].caption, QStringLiteral("日時選択"));
  QCOMPARE(Form1->View().ComboBox5->count(), itemsBefore + 1);
  // The new week is added at the end of the list, so its index equals the number of items there
  // were before.
  QCOMPARE(Form1->View().ComboBox5->currentIndex(), itemsBefore);
  QCOMPARE(Form1->View().ComboBox5->currentText(), QStringLiteral("20011203"));
  QCOMPARE(ts::PastDateCount(Form1->View()), countBefore + 1);
  // A kept guide gets a folder named after its week, past/20011203; otherwise the guide folder is
  // past itself, and no file remains there after the load.
  const QString folder = root_ + kSep + "past" + kSep + (saveLocal ? QStringLiteral("20011203") + kSep : QString());
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
  QCOMPARE(RequestPaths(*server_), QStringList{remote});
  // A past guide is kept only in its week's own folder.
  QCOMPARE(FilesIn(folder), saveLocal ? QStringList{"401.pdf"} : QStringList());
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("昔の曲"));
}

void GuideSourceWindowTest::pastWeekWithoutAutoDownloadAndNoGuide() {
  LoadLocalGuide("402", "前の曲");
  Form6->CheckBox1->setChecked(false);
  SelectRememberedWeek("20011203");
  Form1->Edit1Exit();
  // The server could answer, so the empty request list below shows that the unticked CheckBox1
  // held the fetch back.
  server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_401.pdf", Guide("昔の曲"));
  ts::ScopedPrompts prompts;

  SelectChannel("401");
  Form1->ComboBox1Change();

  QVERIFY(prompts->shown.empty());
  QVERIFY(server_->Requests().empty());
  QCOMPARE(Form1->StatusText(), kNotFound);
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
  // When nothing is fetched, not even the folder for past guides is made.
  QVERIFY(!QFileInfo::exists(root_ + kSep + "past"));
}
