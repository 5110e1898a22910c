// The HTTP client when its network module cannot be loaded (run through
// tests/support/without_file.sh, which empties the module): Get returns
// NoConnection with no event, ErrorText names the server and the module, and
// a good address fails the same way each time rather than crashing on a
// half-loaded module.
#include <QSignalSpy>
#include <QTest>

#include "platform_qt/http.h"

class HttpWithoutModuleTest : public QObject {
  Q_OBJECT
 private slots:
  void aTransferTellsTheModuleIsMissing() {
    ts::HttpClient client;
    client.InputFileMode = false;
    QSignalSpy successes(&client, &ts::HttpClient::OnSuccess);
    QSignalSpy failures(&client, &ts::HttpClient::OnFailure);
    for (int attempt = 0; attempt < 2; ++attempt) {
      QCOMPARE(client.Get(QStringLiteral("http://127.0.0.1:9/guide.pdf")), ts::HttpOutcome::NoConnection);
      QVERIFY2(client.ErrorText().contains(QStringLiteral("127.0.0.1")), qPrintable(client.ErrorText()));
      QVERIFY2(client.ErrorText().contains(QStringLiteral("titlesmith-http.so cannot be loaded")),
               qPrintable(client.ErrorText()));
      QVERIFY(!client.Connected());
    }
    QCOMPARE(successes.count(), 0);
    QCOMPARE(failures.count(), 0);
  }

  void anAddressThatCannotBeFetchedNeedsNoModule() {
    ts::HttpClient client;
    QCOMPARE(client.Get(QStringLiteral("ftp://example.org/guide.pdf")), ts::HttpOutcome::NoConnection);
    QVERIFY2(client.ErrorText().startsWith(QStringLiteral("このアドレスからは取得できません")),
             qPrintable(client.ErrorText()));
  }
};

QTEST_GUILESS_MAIN(HttpWithoutModuleTest)
#include "http_without_module_test.moc"
