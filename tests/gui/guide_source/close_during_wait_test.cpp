// Closing the main window while a load waits for its download ends the
// program quietly: no failure message for a download the user walked away
// from. Its own program, since the application's event loop ends here.
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/main_form.h"
#include "app/startup.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform_qt/prompts.h"
#include "qt/http_server.h"

class CloseDuringWaitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    ts::StartProgram();
  }
  void cleanupTestCase() { DestroyForms(); }

  void closingTheWindowDuringTheWaitEndsTheProgramWithoutAMessage() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ts::test::LoopbackHttpServer server;
    QVERIFY(server.IsListening());
    server.ServeStall("/weekly/proglist/401.pdf");  // the download never ends by itself
    Form1->View().Edit1->setText(dir.path() + "/");
    Form6->Edit1->setText(server.Url("/weekly/proglist/"));
    Form1->Edit1Exit();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));

    ts::ScopedPrompts prompts;
    bool waited = false, loadReturned = false;
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(100, [&] {
        waited = Form1->DownloadBusy();
        Form1->close();
      });
      Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
      Form1->ComboBox1Change();
      loadReturned = true;
    });
    // Should the program not end, this ends the test (and fails it).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { qApp->exit(7); });
    guard.start(20000);

    const int code = qApp->exec();

    QCOMPARE(code, 0);
    QVERIFY(waited);
    QVERIFY(loadReturned);
    QVERIFY(prompts->shown.empty());
    QVERIFY(!Form1->DownloadBusy());
  }
};

QTEST_MAIN(CloseDuringWaitTest)
#include "close_during_wait_test.moc"
