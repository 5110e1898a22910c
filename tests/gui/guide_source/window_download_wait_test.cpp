// The guide source as the main window runs it: the window while a load waits
// for its download.
#include "guide_source_window_test.h"

void GuideSourceWindowTest::controlsAreOffWhileTheLoadWaits_data() {
  QTest::addColumn<bool>("succeeds");
  QTest::newRow("download succeeds") << true;
  QTest::newRow("download fails") << false;
}
void GuideSourceWindowTest::controlsAreOffWhileTheLoadWaits() {
  QFETCH(bool, succeeds);
  if (succeeds) server_->ServeOk("/weekly/proglist/401.pdf", Guide("曲"));
  ts::ScopedPrompts prompts;
  std::optional<ControlStates> during;
  QTimer::singleShot(0, [&] { during = StatesNow(); });  // runs inside the wait

  SelectChannel("401");
  Form1->ComboBox1Change();

  QVERIFY(during.has_value());
  QVERIFY(!during->combo1 && !during->combo5 && !during->button4 && !during->button8);
  QVERIFY(!during->button3);  // no run while the table is about to change
  QVERIFY(during->busy);
  const ControlStates after = StatesNow();
  QVERIFY(after.combo1 && after.combo5 && after.button4 && after.button8 && after.button3);
  QVERIFY(!after.busy);
  QCOMPARE(prompts->Messages(), succeeds ? QStringList() : QStringList{kFailed});
}

void GuideSourceWindowTest::unreachableServerIsReportedAndTheWaitEnds() {
  Form6->Edit1->setText(ClosedPortBase());
  Form1->View().Button8->setEnabled(false);  // off before the load: stays off
  ts::ScopedPrompts prompts;

  SelectChannel("401");
  QVERIFY(ts::Guarded([] { Form1->ComboBox1Change(); }));  // reported by the load, not escaping it

  QCOMPARE(prompts->Messages().size(), 1);
  QVERIFY(prompts->Messages()[0].contains("127.0.0.1"));
  const ControlStates after = StatesNow();
  QVERIFY(after.combo1 && after.combo5 && after.button4 && !after.button8);
  QVERIFY(!after.busy);
  // The status no longer says that the guide is being downloaded.
  QCOMPARE(Form1->StatusText(), QStringLiteral("PDFのダウンロードに失敗しました"));
  QVERIFY(FilesIn(Guides()).isEmpty());
  Form1->View().Button8->setEnabled(true);
}

// A load asked for while another waits (a guide dropped on the window) is
// not run inside the wait; it runs when the waiting load has ended.
// It runs whichever way the wait ends.
void GuideSourceWindowTest::aLoadAskedForDuringTheWaitRunsAfterIt_data() {
  QTest::addColumn<QString>("wait");
  QTest::newRow("download succeeds") << "ok";
  QTest::newRow("download answered 404") << "404";
  QTest::newRow("connection refused") << "refused";
}
void GuideSourceWindowTest::aLoadAskedForDuringTheWaitRunsAfterIt() {
  QFETCH(QString, wait);
  PutGuide(Guides() + "402.pdf", Guide("落とした曲"));
  if (wait == "ok") server_->ServeOk("/weekly/proglist/401.pdf", Guide("届いた曲"));
  if (wait == "refused") Form6->Edit1->setText(ClosedPortBase());
  ts::ScopedPrompts prompts;
  bool askedDuringTheWait = false;
  QTimer::singleShot(0, [&] {
    askedDuringTheWait = Form1->DownloadBusy();
    SelectChannel("402");
    Form1->ComboBox1Change();
  });

  SelectChannel("401");
  QVERIFY(ts::Guarded([] { Form1->ComboBox1Change(); }));

  QVERIFY(askedDuringTheWait);
  if (wait == "ok") {
    QVERIFY(prompts->shown.empty());
    QCOMPARE(ReadAll(Guides() + "401.pdf"), Guide("届いた曲"));
  } else if (wait == "404") {
    QCOMPARE(prompts->Messages(), QStringList{kFailed});
  } else {
    // The connection error is shown, then the load asked for runs.
    QCOMPARE(prompts->Messages().size(), 1);
    QVERIFY(prompts->Messages()[0].contains("127.0.0.1"));
  }
  if (wait != "refused") QCOMPARE(RequestPaths(*server_), QStringList{"/weekly/proglist/401.pdf"});
  QCOMPARE(ts::test::ListTexts().value(0), FirstRowOf("落とした曲"));
  QCOMPARE(Form1->StatusText(), QStringLiteral("402チャンネルを読み込みました"));
}
