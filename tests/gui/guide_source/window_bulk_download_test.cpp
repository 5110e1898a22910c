// The guide source as the main window runs it: the bulk download of every
// channel's guide.
#include "guide_source_window_test.h"

void GuideSourceWindowTest::bulkFetchesEveryChannelInListOrder_data() {
  QTest::addColumn<QString>("week");
  QTest::addColumn<QString>("subfolder");
  QTest::addColumn<QString>("remotePrefix");
  QTest::newRow("current week") << "0" << QString() << "/weekly/proglist/";
  QTest::newRow("last week") << "1" << QStringLiteral("LastWeek") + kSep << "/weekly/proglist2/";
}
void GuideSourceWindowTest::bulkFetchesEveryChannelInListOrder() {
  QFETCH(QString, week);
  QFETCH(QString, subfolder);
  QFETCH(QString, remotePrefix);
  // The guide folder does not exist yet; its parent does.
  const QString folder = root_ + kSep + "bulk" + kSep;
  SetUpGuideSource(folder);
  Form1->View().ComboBox5->setCurrentIndex(week.toInt());
  ServeAllChannels(remotePrefix);
  if (!subfolder.isEmpty()) QVERIFY(QDir().mkpath(folder));
  ts::ScopedPrompts prompts;
  ts::test::StatusLog status;

  Form1->View().Button4->click();

  QVERIFY(prompts->shown.empty());
  QStringList expectedPaths, expectedStatus, expectedFiles;
  for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1)) {
    expectedPaths << remotePrefix + c + ".pdf";
    expectedStatus << c + ".pdf の取得中...";
    expectedFiles << c + ".pdf";
  }
  expectedStatus << kDone;
  QCOMPARE(expectedPaths.size(), 69);
  QCOMPARE(RequestPaths(*server_), expectedPaths);
  QCOMPARE(status.texts, expectedStatus);
  QCOMPARE(Form1->StatusText(), kDone);
  QCOMPARE(ts::PathToQString(Form1->night().GuideFolder()), folder + subfolder);
  QCOMPARE(FilesIn(folder + subfolder), expectedFiles);
  QCOMPARE(ReadAll(folder + subfolder + "475.pdf"), Guide("曲475"));
  QCOMPARE(Form1->View().Bulk.Index, 0);
}

// The guides fetch one after the other from one loop: however many
// channels, the window's events never run more than one level deeper
// than the click's.
void GuideSourceWindowTest::bulkRunsAtOneLevelOfEventLoop() {
  ServeAllChannels("/weekly/proglist/");
  ts::ScopedPrompts prompts;
  QList<int> levels;
  auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
    if (t.endsWith(QStringLiteral(".pdf の取得中..."))) levels << QThread::currentThread()->loopLevel();
  });
  QList<int> levelsAtSuccess;
  auto success = QObject::connect(Form1->View().NMHTTP1, &ts::HttpClient::OnSuccess, [&] {
    levelsAtSuccess << QThread::currentThread()->loopLevel();
  });
  const int atClick = QThread::currentThread()->loopLevel();

  Form1->Button4Click();
  QObject::disconnect(c);
  QObject::disconnect(success);

  QVERIFY(prompts->shown.empty());
  QCOMPARE(levels.size(), 69);
  QCOMPARE(levelsAtSuccess.size(), 69);
  QCOMPARE(QSet<int>(levels.begin(), levels.end()), QSet<int>{atClick});
  QCOMPARE(QSet<int>(levelsAtSuccess.begin(), levelsAtSuccess.end()), QSet<int>{atClick});
  QCOMPARE(FilesIn(Guides()).size(), 69);
  QCOMPARE(Form1->StatusText(), kDone);
}

// A second click while the guides come in starts over at the first
// channel, in the same loop.
void GuideSourceWindowTest::aSecondClickDuringTheBulkDownloadStartsItOver() {
  ServeAllChannels("/weekly/proglist/");
  ts::ScopedPrompts prompts;
  bool clicked = false;
  QList<int> levelsAtSuccess;
  auto success = QObject::connect(Form1->View().NMHTTP1, &ts::HttpClient::OnSuccess, [&] {
    levelsAtSuccess << QThread::currentThread()->loopLevel();
  });
  auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
    if (t == QStringLiteral("405.pdf の取得中...") && !clicked) {
      clicked = true;
      QTimer::singleShot(0, [] { Form1->Button4Click(); });  // inside 405's Get
    }
  });

  Form1->Button4Click();
  QObject::disconnect(c);
  QObject::disconnect(success);

  QVERIFY(clicked);
  QVERIFY(prompts->shown.empty());
  const QStringList paths = RequestPaths(*server_);
  const int restart = static_cast<int>(paths.lastIndexOf("/weekly/proglist/401.pdf"));
  QVERIFY(restart > 0);
  QCOMPARE(paths.mid(restart).size(), 69);
  QCOMPARE(paths.mid(restart).value(68), QStringLiteral("/weekly/proglist/475.pdf"));
  QCOMPARE(QSet<int>(levelsAtSuccess.begin(), levelsAtSuccess.end()).size(), 1);
  QCOMPARE(FilesIn(Guides()).size(), 69);
  QCOMPARE(Form1->StatusText(), kDone);
  QCOMPARE(Form1->View().Bulk.Index, 0);
}

void GuideSourceWindowTest::bulkFailureAtTheTenthChannel() {
  const QString tenth = ts::test::ComboItems(Form1->View().ComboBox1)[9];
  ServeAllChannels("/weekly/proglist/", tenth);
  PutGuide(Guides() + "475.pdf", Guide("手元の曲"));
  ts::ScopedPrompts prompts;
  // Each status text with the number of message boxes shown before it.
  QStringList statusAfterMessages;
  auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [&](const QString& t) {
    statusAfterMessages << QStringLiteral("%1 %2").arg(prompts->shown.size()).arg(t);
  });

  Form1->Button4Click();
  QObject::disconnect(c);

  QCOMPARE(prompts->Messages(), QStringList{kFailed});
  // Once the message is closed the status says the download failed
  // instead of naming the guide it was fetching.
  QCOMPARE(statusAfterMessages.size(), 11);
  QCOMPARE(statusAfterMessages.mid(9), QStringList({"0 " + tenth + ".pdf の取得中...", "1 " + kFailed}));
  QCOMPARE(Form1->StatusText(), kFailed);
  QCOMPARE(server_->Requests().size(), std::size_t(10));
  QStringList expectedFiles = ts::test::ComboItems(Form1->View().ComboBox1).mid(0, 9);
  for (QString& f : expectedFiles) f += ".pdf";
  expectedFiles << "475.pdf";
  QCOMPARE(FilesIn(Guides()), expectedFiles);
  QCOMPARE(ReadAll(Guides() + "475.pdf"), Guide("手元の曲"));
  QCOMPARE(Form1->View().Bulk.Index, 0);

  // The next click starts again at the first channel.
  server_->ServeOk("/weekly/proglist/" + tenth + ".pdf", Guide("曲" + tenth));
  server_->ClearRequests();
  Form1->Button4Click();
  QCOMPARE(prompts->Messages(), QStringList{kFailed});
  QCOMPARE(RequestPaths(*server_).value(0), QStringLiteral("/weekly/proglist/401.pdf"));
  QCOMPARE(server_->Requests().size(), std::size_t(69));
  QCOMPARE(FilesIn(Guides()).size(), 69);
  QCOMPARE(ReadAll(Guides() + "475.pdf"), Guide("曲475"));
}

void GuideSourceWindowTest::bulkIntoAFolderWhoseParentIsMissing() {
  const QString folder = root_ + kSep + "guides2" + kSep + "2001" + kSep;
  SetUpGuideSource(folder);
  ServeAllChannels("/weekly/proglist/");
  ts::ScopedPrompts prompts;

  Form1->Button4Click();

  QCOMPARE(prompts->Messages(), QStringList{kFailed});
  QVERIFY(server_->Requests().empty());
  QVERIFY(!QFileInfo::exists(root_ + kSep + "guides2"));
  QCOMPARE(Form1->View().Bulk.Index, 0);
}

void GuideSourceWindowTest::bulkAsksForCredentialsAndUsesThemFromTheNextClick() {
  for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
    server_->ServeBasicAuth("/weekly/proglist/" + c + ".pdf", "listener", "s3cret!", Guide("曲" + c));
  ts::ScopedPrompts prompts;
  prompts->inputAnswers = {QStringLiteral("listener"), QStringLiteral("s3cret!")};

  Form1->Button4Click();

  const QString authCaption = QStringLiteral("Authentication required");
  QCOMPARE(prompts->shown.size(), std::size_t(4));
  QCOMPARE(prompts->shown[0].kind, QStringLiteral("message"));
  QCOMPARE(prompts->shown[0].text, kFailed);
  QCOMPARE(prompts->shown[1].kind, QStringLiteral("input"));
  QCOMPARE(prompts->shown[1].caption, authCaption);
  QCOMPARE(prompts->shown[1].text, QStringLiteral("Enter a user ID"));
  QCOMPARE(prompts->shown[2].kind, QStringLiteral("input-masked"));
  QCOMPARE(prompts->shown[2].caption, authCaption);
  QCOMPARE(prompts->shown[2].text, QStringLiteral("Enter a password"));
  QCOMPARE(prompts->shown[3].kind, QStringLiteral("message"));
  QCOMPARE(prompts->shown[3].text,
           QStringLiteral("Authentication information in place, please retry the previous command"));
  QCOMPARE(server_->Requests().size(), std::size_t(1));
  QVERIFY(server_->Requests()[0].authorization.isEmpty());
  QVERIFY(FilesIn(Guides()).isEmpty());

  server_->ClearRequests();
  Form1->Button4Click();

  QCOMPARE(prompts->shown.size(), std::size_t(4));
  QCOMPARE(server_->Requests().size(), std::size_t(69));
  for (const auto& r : server_->Requests())
    QCOMPARE(r.authorization, "Basic " + QByteArray("listener:s3cret!").toBase64());
  QCOMPARE(FilesIn(Guides()).size(), 69);
  QCOMPARE(Form1->StatusText(), kDone);
  for (const auto& shown : prompts->shown) QVERIFY(!shown.text.contains("s3cret") && !shown.caption.contains("s3cret"));
}

// The chain keeps the folder and week of its click: a change of week
// while it runs does not send the rest into the other week's folder.
void GuideSourceWindowTest::bulkKeepsItsFolderWhenTheWeekChangesMeanwhile() {
  ServeAllChannels("/weekly/proglist/");
  ServeAllChannels("/weekly/proglist2/");
  ts::ScopedPrompts prompts;
  auto c = QObject::connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, [](const QString& t) {
    if (t == QStringLiteral("410.pdf の取得中...")) {
      Form1->View().ComboBox5->setCurrentIndex(1);
      Form1->Edit1Exit();
    }
  });

  Form1->Button4Click();
  QObject::disconnect(c);

  QVERIFY(prompts->shown.empty());
  QCOMPARE(FilesIn(Guides()).size(), 69);
  QVERIFY(!QFileInfo::exists(Guides() + "LastWeek"));
  for (const QString& p : RequestPaths(*server_)) QVERIFY2(p.startsWith("/weekly/proglist/"), qPrintable(p));
}

// A past week's bulk download fetches that week's guides by the PdfName
// pattern into that week's folder.
void GuideSourceWindowTest::bulkForAPastWeek() {
  QVERIFY(QDir().mkpath(root_ + kSep + "past"));
  for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
    server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_" + c + ".pdf", Guide("昔の曲" + c));
  SelectRememberedWeek("20011203");
  Form1->Edit1Exit();
  ts::ScopedPrompts prompts;

  Form1->Button4Click();

  QVERIFY(prompts->shown.empty());
  const QString folder = root_ + kSep + "past" + kSep + "20011203" + kSep;
  QCOMPARE(server_->Requests().size(), std::size_t(69));
  QCOMPARE(FilesIn(folder).size(), 69);
  QCOMPARE(ReadAll(folder + "401.pdf"), Guide("昔の曲401"));
  QCOMPARE(Form1->StatusText(), kDone);
}

// With SaveLocal off past guides are not kept: the bulk download of a past
// week fetches nothing and says why, rather than filling the past guide
// path (here, as with the default settings, the current week's folder)
// with that week's guides under the current week's names.
void GuideSourceWindowTest::bulkForAPastWeekNotKeptFetchesNothing() {
  for (const QString& c : ts::test::ComboItems(Form1->View().ComboBox1))
    server_->ServeOk("/hack/kirivoxpdf/20011203/20011203_" + c + ".pdf", Guide("昔の曲" + c));
  LoadLocalGuide("401", "今週の曲");
  Form6->CheckBox2->setChecked(false);
  Form6->Edit5->setText(Guides());
  SelectRememberedWeek("20011203");
  Form1->Edit1Exit();
  ts::ScopedPrompts prompts;

  Form1->Button4Click();

  const QString why = QStringLiteral("「ローカルに蓄積」がオフのため、過去の番組表は一括ダウンロードできません。");
  QCOMPARE(prompts->Messages(), QStringList{why});
  QCOMPARE(Form1->StatusText(), why);
  QCOMPARE(RequestPaths(*server_), QStringList());
  QCOMPARE(FilesIn(Guides()), QStringList{"401.pdf"});
  QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("今週の曲"));
}
