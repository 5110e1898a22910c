// The guide source as the main window runs it: the load of a channel's guide,
// with its download when the guide is missing or stale.
#include "guide_source_window_test.h"

// Checks what a guide load decides: whether the file on disk is read as it is, whether a new one
// is fetched over it, and what stays on screen when neither works. The tests choose a week, put a
// file in place or an answer on the loopback server, and then call a change handler or drop a
// file. The outcome is read from the server's requests, the files on disk, the list rows and the
// status text. The guide folder depends on the week, so Edit1Exit or ComboBox5Change has to run
// after the week is chosen and before a path is built from GuideFolder().
void GuideSourceWindowTest::missingGuideIsFetchedIntoMissingFoldersAndLoaded_data() {
  QTest::addColumn<int>("week");
  QTest::addColumn<QString>("subfolder");
  QTest::addColumn<QString>("remote");
  QTest::newRow("current week") << 0 << QString() << "/weekly/proglist/401.pdf";
  // Last week differs in two places: its guides lie in a subfolder of the guide folder and come
  // from the second base URL.
  QTest::newRow("last week") << 1 << QStringLiteral("LastWeek") + kSep << "/weekly/proglist2/401.pdf";
}
void GuideSourceWindowTest::missingGuideIsFetchedIntoMissingFoldersAndLoaded() {
  QFETCH(int, week);
  QFETCH(QString, subfolder);
  QFETCH(QString, remote);
  // Three nested levels, so that making only the last folder of the path would not be enough.
  const QString nested = root_ + kSep + "a" + kSep + "b" + kSep + "c" + kSep;
  SetUpGuideSource(nested);
  server_->ServeOk(remote, Guide("届いた曲"));
  SelectChannel("401");
  Form1->View().ComboBox5->setCurrentIndex(week);
  ts::ScopedPrompts prompts;
  // Made before the load, because it collects the status texts as they are set; StatusText()
  // afterwards gives only the last one.
  ts::test::StatusLog status;

  Form1->ComboBox5Change();  // works the folder out and loads the chosen channel

  QVERIFY(prompts->shown.empty());
  QCOMPARE(RequestPaths(*server_), QStringList{remote});
  const QString folder = nested + subfolder;
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder);
  QCOMPARE(ReadAll(folder + "401.pdf"), Guide("届いた曲"));
  // The exact list also shows that the download leaves no partial or temporary file beside the
  // guide.
  QCOMPARE(FilesIn(folder), QStringList{"401.pdf"});
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("届いた曲"));
  QCOMPARE(status.texts, QStringList({"PDFファイルのダウンロード中", kDone, "401チャンネルを読み込みました"}));
  QVERIFY(!Form1->DownloadBusy());
  QVERIFY(Form1->View().Button9->isEnabled());
}

// A failed fetch shows its message once, reads nothing and leaves the
// table and list as they were. A stale guide already there stays on disk
// untouched (the fresh one would have replaced it) but is not read.
void GuideSourceWindowTest::failedFetchEndsTheLoad_data() {
  QTest::addColumn<bool>("staleGuideThere");
  QTest::newRow("no guide") << false;
  QTest::newRow("stale guide") << true;
}
void GuideSourceWindowTest::failedFetchEndsTheLoad() {
  QFETCH(bool, staleGuideThere);
  // Another channel is loaded first, so that the table and the list have contents the failed load
  // could damage.
  LoadLocalGuide("402", "前の曲");
  // Taken by value, so the comparison below is with the state before the load and not with the
  // live table.
  const ts::TrackTable before = Form1->night().Table();
  const QString guide = Guides() + "401.pdf";
  // 2 December 2001 is a Sunday, so this file belongs to the week that ended on that day.
  if (staleGuideThere) PutGuide(guide, Guide("先々週の曲"), QDateTime(QDate(2001, 12, 2), QTime(12, 0)));
  server_->ServeNotFound("/weekly/proglist/401.pdf");
  ts::ScopedPrompts prompts;

  SelectChannel("401");
  Form1->ComboBox1Change();

  QCOMPARE(prompts->Messages(), QStringList{kFailed});
  // An error answer reads like a failed connection: the download failed.
  QCOMPARE(Form1->StatusText(), kFailed);
  // One request means that the failed fetch is not tried a second time.
  QCOMPARE(server_->Requests().size(), std::size_t(1));
  QCOMPARE(FilesIn(Guides()), staleGuideThere ? QStringList({"401.pdf", "402.pdf"}) : QStringList{"402.pdf"});
  if (staleGuideThere) QCOMPARE(ReadAll(guide), Guide("先々週の曲"));
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("前の曲"));
  QCOMPARE(Form1->night().Table().TrackCount, before.TrackCount);
  QCOMPARE(Form1->night().Table().Entries[0].Title, before.Entries[0].Title);
  QCOMPARE(Form1->night().Table().Entries[0].Performer, before.Entries[0].Performer);
  QVERIFY(!Form1->DownloadBusy());
}

// A load that ends early, however it ends, leaves the previous guide
// whole: its tracks (entry 0 too), its hours with the hour chosen, its
// rows and the recording placed on them.
void GuideSourceWindowTest::aLoadThatEndsEarlyKeepsThePreviousGuideWhole_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("past guide missing, no download") << "missing";
  QTest::newRow("a folder where the guide should be") << "folder";
  QTest::newRow("download answered 404") << "404";
  QTest::newRow("server refuses the connection") << "refused";
  QTest::newRow("container error") << "broken";
  QTest::newRow("guide larger than 64 MiB") << "large";
}
void GuideSourceWindowTest::aLoadThatEndsEarlyKeepsThePreviousGuideWhole() {
  QFETCH(QString, how);
  PutGuide(Guides() + "402.pdf", TwoHourGuide("前"));
  SelectChannel("402");
  Form1->ComboBox1Change();
  // The second hour is chosen because a load that reset the hour box to its first entry would go
  // unnoticed if the first were chosen.
  Form1->View().ComboBox2->setCurrentIndex(1);
  Form1->ComboBox2Change();
  const QString wav = root_ + kSep + "rec" + kSep + "take.wav";
  PutGuide(wav, QByteArray("RIFF"));
  Form1->HandleDroppedFiles({wav});
  QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("歌手三 - 前三.wav"));
  // List rows and table entries are numbered apart: with the second hour chosen, row 0 is entry 2
  // of the table, and that entry must hold the path of the recording.
  QCOMPARE(ts::PathToQString(Form1->night().Table().Entries.at(2).SourcePath), wav);
  // Taken after the hour is chosen and the recording placed, so both are part of what must
  // survive.
  const QStringList before = GuideOnScreen();

  const QString guide = Guides() + "401.pdf";
  if (how == "missing") {
    // With the automatic download of past guides off, a missing past guide ends the load without a
    // request.
    Form6->CheckBox1->setChecked(false);
    SelectRememberedWeek("20011203");
    Form1->Edit1Exit();
  } else if (how == "folder") {
    QVERIFY(QDir().mkpath(guide));
    SetModified(guide, ts::Now());  // of this week: it is not fetched again
  } else if (how == "404") {
    server_->ServeNotFound("/weekly/proglist/401.pdf");
  } else if (how == "refused") {
    Form6->Edit1->setText(ClosedPortBase());
  } else if (how == "broken") {
    QByteArray bytes = TwoHourGuide("新");
    // Replaces one byte by one byte, turning the first "4 0 obj" into "Z 0 obj". The length and
    // the offsets that follow stay the same, so only the header of that object is damaged.
    bytes.replace(bytes.indexOf("4 0 obj"), 1, "Z");
    PutGuide(guide, bytes);
  } else if (how == "large") {
    PutGuide(guide, TwoHourGuide("新"));
    // 64 << 20 is 67108864 bytes, and the one added puts the file just over the limit.
    fs::resize_file(ts::QStringToPath(guide), (std::uintmax_t{64} << 20) + 1);  // sparse
    // Resizing gives the file a new modification time from the system clock. It is set to the
    // program's own Now() again, since a guide that counts as stale would be fetched instead of
    // read.
    SetModified(guide, ts::Now());
  }
  ts::ScopedPrompts prompts;
  SelectChannel("401");
  ts::Guarded([] { Form1->ComboBox1Change(); });

  QCOMPARE(GuideOnScreen(), before);
  // A missing past guide and a folder in the guide's place end the load without a box; the other
  // four cases show exactly one.
  QVERIFY2(prompts->Messages().size() == (how == "missing" || how == "folder" ? 0 : 1),
           prompts->Messages().join(QStringLiteral(" | ")).toUtf8().constData());
  if (how == "large") QVERIFY(prompts->Messages()[0].contains("larger than 67108864 bytes"));
  Form1->View().ComboBox2->setCurrentIndex(0);
}

void GuideSourceWindowTest::freshness_data() {
  QTest::addColumn<QString>("week");  // "0", "1" or a past week's date
  QTest::addColumn<QDateTime>("modified");
  QTest::addColumn<QDateTime>("today");
  QTest::addColumn<bool>("fetched");
  const QTime noon(12, 0);
  // Weeks turn at midnight before Monday: a file from Sunday the 9th at 12:00 is out of date at
  // 00:05 on Monday the 10th, though it is only about twelve hours old.
  QTest::newRow("Sunday's guide on the following Monday")
      << "0" << QDateTime(QDate(2001, 12, 9), noon) << QDateTime(QDate(2001, 12, 10), QTime(0, 5)) << true;
  // Tuesday the 11th and Sunday the 16th lie in the same Monday to Sunday week, so an age of five
  // days does not matter.
  QTest::newRow("Tuesday's guide on the Sunday of the same week")
      << "0" << QDateTime(QDate(2001, 12, 11), noon) << QDateTime(QDate(2001, 12, 16), QTime(23, 55)) << false;
  QTest::newRow("Monday's guide on that Monday")
      << "0" << QDateTime(QDate(2001, 12, 10), QTime(0, 1)) << QDateTime(QDate(2001, 12, 10), QTime(23, 0)) << false;
  // A guide for last week is judged by the week its file was written in. Monday the 10th is in the
  // same week as Friday the 14th, so the file is kept.
  QTest::newRow("last week's guide fetched this week")
      << "1" << QDateTime(QDate(2001, 12, 10), noon) << QDateTime(QDate(2001, 12, 14), noon) << false;
  // Friday the 7th lies before the Monday of the current week, the 10th, so the file is replaced.
  QTest::newRow("last week's guide fetched the week before")
      << "1" << QDateTime(QDate(2001, 12, 7), noon) << QDateTime(QDate(2001, 12, 14), noon) << true;
  // The age of a past week's guide does not count: after more than three months it is still read
  // from disk.
  QTest::newRow("past week's guide, months old")
      << "20011203" << QDateTime(QDate(2001, 12, 4), noon) << QDateTime(QDate(2002, 3, 20), noon) << false;
}
void GuideSourceWindowTest::freshness() {
  QFETCH(QString, week);
  QFETCH(QDateTime, modified);
  QFETCH(QDateTime, today);
  QFETCH(bool, fetched);
  ts::SetNowForTesting(today);
  // A single character is an index in ComboBox5; anything longer is the date of a past week.
  if (week.size() == 1) Form1->View().ComboBox5->setCurrentIndex(week.toInt());
  else SelectRememberedWeek(week);
  // Works out the folder for the chosen week, which the path on the next line is built from.
  Form1->Edit1Exit();
  const QString guide = ts::PathToQString(Form1->night().GuideFolder()) + "401.pdf";
  PutGuide(guide, Guide("手元の曲"), modified);
  // Each address that could be asked has an answer, so a needless or misdirected fetch would
  // succeed and show up in the request count or the title, not as a download error.
  for (const QString base : {"/weekly/proglist/", "/weekly/proglist2/"}) server_->ServeOk(base + QString("401.pdf"), Guide("新しい曲"));
  server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_401.pdf", Guide("新しい曲"));
  ts::ScopedPrompts prompts;

  SelectChannel("401");
  Form1->ComboBox1Change();

  QVERIFY(prompts->shown.empty());
  QCOMPARE(server_->Requests().size(), std::size_t(fetched ? 1 : 0));
  const QString title = fetched ? QStringLiteral("新しい曲") : QStringLiteral("手元の曲");
  QCOMPARE(ReadAll(guide), Guide(title));
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf(title));
  QCOMPARE(Form1->StatusText(), QStringLiteral("401チャンネルを読み込みました"));
}

// A guide the user dropped (last week's, kept by the user) is read as it
// is whichever week is chosen: not deleted as out of date, not fetched over.
void GuideSourceWindowTest::aDroppedGuideIsReadAsItIs_data() {
  QTest::addColumn<QString>("week");  // "0", "1" or a past week's date
  QTest::addColumn<bool>("saveLocal");
  QTest::newRow("current week") << "0" << true;
  QTest::newRow("last week") << "1" << true;
  // With local saving off, a load of this week fetches its guide each time, so this is the case
  // where a dropped file is most easily passed over.
  QTest::newRow("a past week not kept") << "20011126" << false;
}
void GuideSourceWindowTest::aDroppedGuideIsReadAsItIs() {
  QFETCH(QString, week);
  QFETCH(bool, saveLocal);
  Form6->CheckBox2->setChecked(saveLocal);
  if (week.size() == 1) Form1->View().ComboBox5->setCurrentIndex(week.toInt());
  else SelectRememberedWeek(week);
  Form1->Edit1Exit();
  // The file lies outside the guide folder, and its name gives the channel that the drop chooses.
  const QString kept = root_ + kSep + "kept" + kSep + "409.pdf";
  PutGuide(kept, Guide("取っておいた曲"), QDateTime(QDate(2001, 12, 4), QTime(21, 0)));
  for (const char* base : {"/weekly/proglist/", "/weekly/proglist2/", "/hack/kirivoxpdf/20011126/20011126_"})
    server_->ServeOk(base + QString("409.pdf"), Guide("サーバーの曲"));
  // The drop can choose channel 409 only if the list has it, so this is made sure of first.
  QVERIFY(Form1->View().ComboBox1->findText("409") >= 0);
  ts::ScopedPrompts prompts;

  Form1->HandleDroppedFiles({kept});

  QVERIFY(prompts->shown.empty());
  QCOMPARE(RequestPaths(*server_), QStringList());
  QCOMPARE(ReadAll(kept), Guide("取っておいた曲"));
  QCOMPARE(Form1->View().ComboBox1->currentText(), QStringLiteral("409"));
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("取っておいた曲"));
  QCOMPARE(Form1->StatusText(), QStringLiteral("409チャンネルを読み込みました"));
}
