// The HTTP client component against a real server on 127.0.0.1.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "qt/http_server.h"
#include "platform_qt/http.h"

using ts::HttpClient;
using ts::HttpCmd;
using ts::HttpOutcome;
using ts::test::LoopbackHttpServer;

namespace {

// The filler is the running length written as text, so lost, repeated or shifted bytes change the
// content. The header is 9 bytes long, so the data goes on "9 11 14 " and so forth. The result is
// cut to exactly size bytes and is the same on each call.
QByteArray Guide(int size = 50 * 1024) {
  QByteArray data("%PDF-1.3\n");
  while (data.size() < size) data += QByteArray::number(data.size()) + ' ';
  return data.left(size);
}

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY returns from this helper only; the test is marked as failed but its body runs
// on. The data is flushed when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The events of a component, in the order they came, noted against whether
// Get had returned yet.
struct EventLog {
  QStringList events;
  // Set by a test once Get has returned; from then on Late marks each event recorded.
  bool getReturned = false;
  // The handlers keep the address of this log, so it must not be moved or destroyed while the
  // client can still emit.
  explicit EventLog(HttpClient& http) {
    QObject::connect(&http, &HttpClient::OnSuccess, [this](HttpCmd cmd) {
      // A command other than GET is recorded as "(?)", so the comparison with the expected list
      // fails.
      events << (cmd == HttpCmd::CmdGET ? "success(GET)" : "success(?)") + Late();
    });
    QObject::connect(&http, &HttpClient::OnFailure, [this](HttpCmd cmd) {
      events << (cmd == HttpCmd::CmdGET ? "failure(GET)" : "failure(?)") + Late();
    });
    QObject::connect(&http, &HttpClient::OnAuthenticationNeeded, [this] { events << "auth" + Late(); });
  }
  QString Late() const { return getReturned ? " after Get" : ""; }
};

// Nothing listens on this port, so the connection is refused at once instead of timing out.
QString ClosedPortUrl() { return QStringLiteral("http://127.0.0.1:%1/401.pdf").arg(ts::test::ClosedLoopbackPort()); }

}  // namespace

class HttpClientTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test function and before each row of a data-driven one, so each starts with
  // an empty folder.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }
  // Destroying the QTemporaryDir deletes the folder with all that the test left in it.
  void cleanup() { dir_.reset(); }

  void getToFileWritesTheBodyAndReportsSuccessBeforeReturning() {
    LoopbackHttpServer server;
    const QByteArray body = Guide();
    server.ServeOk("/weekly/proglist/401.pdf", body);
    HttpClient http;
    EventLog log(http);
    // Body is the path the answer is written to and has to be set before Get.
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/weekly/proglist/401.pdf")), HttpOutcome::Success);
    // An event from here on would carry " after Get". The plain entry below shows that the event
    // came while Get was still running.
    log.getReturned = true;
    QCOMPARE(log.events, QStringList{"success(GET)"});
    QCOMPARE(ReadFile(Path("401.pdf")), body);
    QCOMPARE(Entries(), QStringList{"401.pdf"});  // no temporary left beside it
    QCOMPARE(http.StatusCode(), 200);
    QVERIFY(!http.Connected());
  }

  void getToMemoryKeepsTheBody() {
    LoopbackHttpServer server;
    server.ServeOk("/getver.cgi", "1.3 Release");
    HttpClient http;
    EventLog log(http);
    // With file mode off the answer is kept in ReceivedBody; Body is not set and the folder stays
    // empty.
    http.InputFileMode = false;
    QCOMPARE(http.Get(server.Url("/getver.cgi")), HttpOutcome::Success);
    QCOMPARE(http.ReceivedBody(), QByteArray("1.3 Release"));
    QCOMPARE(log.events, QStringList{"success(GET)"});
    QVERIFY(Entries().isEmpty());
  }

  void failedAnswersLeaveNoErrorPageAndKeepAGoodFile_data() {
    QTest::addColumn<QString>("route");  // how the server answers
    QTest::addColumn<bool>("fileBefore");
    QTest::newRow("404, no file before") << "notfound" << false;
    QTest::newRow("404, a good file before") << "notfound" << true;
    QTest::newRow("cut off mid-body, no file before") << "truncated" << false;
    QTest::newRow("cut off mid-body, a good file before") << "truncated" << true;
  }
  void failedAnswersLeaveNoErrorPageAndKeepAGoodFile() {
    QFETCH(QString, route);
    QFETCH(bool, fileBefore);
    LoopbackHttpServer server;
    // In both cases the server was reached, so the outcome is Failure and not NoConnection.
    if (route == "notfound") server.ServeNotFound("/g/401.pdf", "<html>no such guide</html>");
    else server.ServeTruncated("/g/401.pdf", 50000, 5000);
    // Differs from anything the server sends here, so even a partly overwritten file would be
    // noticed below.
    const QByteArray good = Guide(1000);
    if (fileBefore) WriteFile(Path("401.pdf"), good);
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/g/401.pdf")), HttpOutcome::Failure);
    QCOMPARE(log.events, QStringList{"failure(GET)"});
    QVERIFY(!http.ErrorText().isEmpty());
    if (fileBefore) {
      QCOMPARE(ReadFile(Path("401.pdf")), good);
      QCOMPARE(Entries(), QStringList{"401.pdf"});
    } else {
      QVERIFY(Entries().isEmpty());
    }
  }

  void credentialsAreAskedForThenSentAsBasicAuth() {
    LoopbackHttpServer server;
    const QByteArray body = Guide();
    // The password holds a colon and a non-ASCII character on purpose. Basic authentication splits
    // at the first colon, so only the user name must be free of them, and the text is expected to
    // go out as UTF-8.
    server.ServeBasicAuth("/weekly/proglist/401.pdf", "listener", "pa:ss語", body);
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/weekly/proglist/401.pdf")), HttpOutcome::Failure);
    QCOMPARE(log.events, (QStringList{"failure(GET)", "auth"}));  // failure first, then the demand
    QCOMPARE(http.StatusCode(), 401);
    QVERIFY(Entries().isEmpty());

    http.HeaderInfo.UserId = "listener";
    http.HeaderInfo.Password = "pa:ss語";
    // Drops the two events of the first attempt, so that the next comparison covers the second Get
    // alone.
    log.events.clear();
    QCOMPARE(http.Get(server.Url("/weekly/proglist/401.pdf")), HttpOutcome::Success);
    QCOMPARE(log.events, QStringList{"success(GET)"});
    QCOMPARE(ReadFile(Path("401.pdf")), body);

    const auto requests = server.Requests();
    // One request for each Get: once the credentials are set they go with the first request,
    // without another refused round before it.
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY(requests[0].authorization.isEmpty());  // nothing sent before the user gave it
    QCOMPARE(requests[1].authorization, "Basic " + QByteArray("listener:pa:ss語").toBase64());
  }

  void redirectionsAreFollowed_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("relative") << "/new/401.pdf";
    // An empty target stands for the absolute address, which contains the server's port and so is
    // not known until the test has started its server.
    QTest::newRow("absolute") << "";
  }
  void redirectionsAreFollowed() {
    QFETCH(QString, target);
    LoopbackHttpServer server;
    const QByteArray body = Guide();
    server.ServeOk("/new/401.pdf", body);
    // Two hops with different status codes, 301 to /hop and then 302 to /new, so following a
    // single redirection is not enough.
    server.ServeRedirect("/old/401.pdf", "/hop/401.pdf", 301);
    server.ServeRedirect("/hop/401.pdf", target.isEmpty() ? server.Url("/new/401.pdf") : target, 302);
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/old/401.pdf")), HttpOutcome::Success);
    QCOMPARE(ReadFile(Path("401.pdf")), body);
    // The address after the last hop, not the one passed to Get.
    QCOMPARE(http.FinalAddress().path(), QString("/new/401.pdf"));
    QCOMPARE(log.events, QStringList{"success(GET)"});
  }

  void redirectionLoopFails() {
    LoopbackHttpServer server;
    server.ServeRedirect("/a", "/b");
    server.ServeRedirect("/b", "/a");
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/a")), HttpOutcome::Failure);
    QCOMPARE(log.events, QStringList{"failure(GET)"});
    // The first request plus one for each redirection followed: a limit of 5 would make 6
    // requests, the sixth answer being the one that is no longer followed.
    QCOMPARE(int(server.Requests().size()), HttpClient::kMaxRedirects + 1);
    QVERIFY(Entries().isEmpty());
  }

  void credentialsAreNotCarriedToAnotherServer() {
    LoopbackHttpServer first, other;
    other.ServeOk("/401.pdf", "guide");
    first.ServeRedirect("/401.pdf", other.Url("/401.pdf"));  // another port: another server
    HttpClient http;
    http.HeaderInfo.UserId = "listener";
    http.HeaderInfo.Password = "secret";
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(first.Url("/401.pdf")), HttpOutcome::Success);
    // Shows that the credentials were really in use, without which the empty header at the other
    // server would prove nothing.
    QVERIFY(!first.Requests().at(0).authorization.isEmpty());
    QCOMPARE(other.Requests().size(), size_t(1));
    QVERIFY(other.Requests().at(0).authorization.isEmpty());
  }

  void aStalledTransferFails() {
    LoopbackHttpServer server;
    // One server stops after part of the body, the other before any of it; the timeout has to
    // cover both.
    server.ServeStall("/401.pdf", 50000, 100);
    server.ServeStall("/silent.pdf", 50000, 0);
    for (const char* path : {"/401.pdf", "/silent.pdf"}) {
      HttpClient http;
      EventLog log(http);
      http.SetStallTimeout(std::chrono::milliseconds(300));
      http.Body = Path("401.pdf");
      QElapsedTimer clock;
      clock.start();
      QCOMPARE(http.Get(server.Url(path)), HttpOutcome::Failure);
      // The upper bound shows that the 300 ms set above ended the wait and not the default of 30
      // seconds. The lower bound lies a little under 300 because timers may fire slightly early.
      QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
      QVERIFY(clock.elapsed() >= 250);
      QCOMPARE(log.events, QStringList{"failure(GET)"});
      QVERIFY(Entries().isEmpty());  // the bytes that came are not left behind
    }
    QCOMPARE(HttpClient().StallTimeout(), std::chrono::milliseconds(30000));
  }

  // No server to talk to is an outcome of its own, with no event; the
  // error text names the server and never the credentials, and the file
  // already there stays.
  void aRefusedConnectionIsReportedAsNoConnection() {
    const QByteArray good = Guide(1000);
    WriteFile(Path("401.pdf"), good);
    HttpClient http;
    EventLog log(http);
    // Set so that the check of the error text below has something it could find.
    http.HeaderInfo.UserId = "listener";
    http.HeaderInfo.Password = "secret-word";
    http.Body = Path("401.pdf");

    QCOMPARE(http.Get(ClosedPortUrl()), HttpOutcome::NoConnection);

    QVERIFY(log.events.isEmpty());
    QVERIFY(!http.Connected());
    QVERIFY(http.ErrorText().contains("127.0.0.1"));
    QVERIFY(!http.ErrorText().contains("secret-word"));
    // No answer came, so there is no status; 0 stands for that.
    QCOMPARE(http.StatusCode(), 0);
    QCOMPARE(ReadFile(Path("401.pdf")), good);
    QCOMPARE(Entries(), QStringList{"401.pdf"});
  }

  // The message is the program's own Japanese: the server's name and, for a
  // reason it knows, why; never Qt's text ("Connection refused", "Host …
  // not found").
  void noConnectionIsToldInTheProgramsOwnWords_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << ClosedPortUrl()
                             << "サーバーに接続できませんでした: 127.0.0.1\nサーバーが接続を拒否しました。";
    // The .invalid top-level domain is reserved and never resolves, so this row does not depend on
    // a real host name.
    QTest::newRow("no such host") << "http://no-such-host.invalid/401.pdf"
                                  << "サーバーに接続できませんでした: no-such-host.invalid\n"
                                     "サーバーが見つかりません。アドレスを確かめてください。";
  }
  void noConnectionIsToldInTheProgramsOwnWords() {
    QFETCH(QString, address);
    QFETCH(QString, expected);
    HttpClient http;
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(address), HttpOutcome::NoConnection);
    // The whole text is compared, so a message from Qt appended to it would fail as well.
    QCOMPARE(http.ErrorText(), expected);
  }

  void anAddressThatIsNotWebIsNoConnection_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ftp") << "ftp://127.0.0.1/401.pdf" << "ftp://127.0.0.1/401.pdf";
    QTest::newRow("empty") << "" << "";
    // The user name and password are cut from the address before it is shown.
    QTest::newRow("credentials typed into it") << "ftp://me:pw@127.0.0.1/401.pdf" << "ftp://127.0.0.1/401.pdf";
  }
  void anAddressThatIsNotWebIsNoConnection() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(address), HttpOutcome::NoConnection);
    QVERIFY(log.events.isEmpty());
    // For the empty address this only asks that the message ends with the colon and space.
    QVERIFY(http.ErrorText().endsWith(": " + shown));
    QVERIFY(!http.ErrorText().contains("pw@"));
    QVERIFY(Entries().isEmpty());
  }

  void aFolderThatCannotTakeTheFileIsAFailure() {
    LoopbackHttpServer server;
    server.ServeOk("/401.pdf", "guide");
    HttpClient http;
    EventLog log(http);
    // The parent folders do not exist and Get does not create them; Entries lists folders too, so
    // a new "missing" would be seen. The server itself would have answered well.
    http.Body = Path("missing/deeper/401.pdf");
    QCOMPARE(http.Get(server.Url("/401.pdf")), HttpOutcome::Failure);
    QCOMPARE(log.events, QStringList{"failure(GET)"});
    QVERIFY(Entries().isEmpty());
  }

  void windowEventsRunWhileGetWaits_andDisconnectEndsTheTransfer() {
    LoopbackHttpServer server;
    server.ServeStall("/401.pdf");
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    bool timerRan = false;
    // Fires inside the event loop that Get runs while it waits. The lambda refers to this
    // function's locals, which are alive because the stalled Get has not returned yet.
    QTimer::singleShot(50, [&] {
      timerRan = true;
      // A failure here leaves only the lambda, skipping Disconnect; Get would then end through its
      // stall timeout.
      QVERIFY(http.Connected());
      http.Disconnect();
    });
    // Ending the transfer from outside is an outcome of its own, and neither OnSuccess nor
    // OnFailure is emitted for it.
    QCOMPARE(http.Get(server.Url("/401.pdf")), HttpOutcome::Aborted);
    QVERIFY(timerRan);
    QVERIFY(!http.Connected());
    QVERIFY(log.events.isEmpty());
    QVERIFY(Entries().isEmpty());
  }

  void aSecondGetReplacesTheRunningOne() {
    LoopbackHttpServer server;
    server.ServeStall("/401.pdf");
    server.ServeOk("/402.pdf", "second guide");
    HttpClient http;
    EventLog log(http);
    http.Body = Path("401.pdf");
    // Starts as Failure, so an inner Get that never ran cannot pass for a success.
    HttpOutcome inner = HttpOutcome::Failure;
    QTimer::singleShot(50, [&] {
      http.Body = Path("402.pdf");
      // This Get runs to its end inside the waiting outer one, which returns Aborted only
      // afterwards. Body has already changed by then, and the outer transfer must neither write to
      // the new path nor report an event.
      inner = http.Get(server.Url("/402.pdf"));  // another load while the first waits
    });
    QCOMPARE(http.Get(server.Url("/401.pdf")), HttpOutcome::Aborted);
    QCOMPARE(inner, HttpOutcome::Success);
    QCOMPARE(log.events, QStringList{"success(GET)"});
    QCOMPARE(Entries(), QStringList{"402.pdf"});
  }

  void aHandlerMayStartTheNextGetFromTheSuccessEvent() {
    LoopbackHttpServer server;
    const QStringList channels{"401", "402", "403"};
    for (const QString& c : channels) server.ServeOk("/" + c + ".pdf", c.toUtf8());
    HttpClient http;
    int next = 0;
    connect(&http, &HttpClient::OnSuccess, [&](HttpCmd) {
      // next counts the successes: the first starts 402, the second 403, and the third makes it 3
      // and ends the chain.
      if (++next >= channels.size()) return;
      // The Get that is reporting its success has not returned yet. Disconnecting here and
      // starting another must not turn its outcome into Aborted, which the outer comparison
      // checks.
      http.Disconnect();
      http.Body = Path(channels[next] + ".pdf");
      http.Get(server.Url("/" + channels[next] + ".pdf"));
    });
    http.Body = Path("401.pdf");
    QCOMPARE(http.Get(server.Url("/401.pdf")), HttpOutcome::Success);
    QCOMPARE(next, 3);
    for (const QString& c : channels) QCOMPARE(ReadFile(Path(c + ".pdf")), c.toUtf8());
  }

  void httpsWorksWithATrustedCertificateAndRefusesAnUntrustedOne() {
    LoopbackHttpServer server(/*tls=*/true);
    const QByteArray body = Guide();
    server.ServeOk("/401.pdf", body);
    HttpClient untrusting;
    untrusting.Body = Path("401.pdf");
    // A failed TLS handshake counts as no connection, since no HTTP answer was ever received.
    QCOMPARE(untrusting.Get(server.Url("/401.pdf")), HttpOutcome::NoConnection);
    QVERIFY(Entries().isEmpty());
#ifdef _WIN32
    QSKIP("Qt's Schannel backend under Wine trusts no authority given to Qt alone; the refusal is checked");
#endif

    // The default configuration is shared by the whole process. It is restored before the outcome
    // is compared, because a failing QCOMPARE returns at once and would leave the test authority
    // trusted in whatever runs next.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(LoopbackHttpServer::TrustedConfiguration());
    HttpClient http;
    http.Body = Path("401.pdf");
    const HttpOutcome outcome = http.Get(server.Url("/401.pdf"));
    QSslConfiguration::setDefaultConfiguration(saved);
    QCOMPARE(outcome, HttpOutcome::Success);
    QCOMPARE(ReadFile(Path("401.pdf")), body);
  }

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Hidden entries and folders are included so that a temporary file left under any name is
  // caught. Sorting by name gives a fixed order to compare with.
  QStringList Entries() const {
    return QDir(dir_->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }
  // Held by pointer so that init can replace the folder for each test; Path and Entries are valid
  // only between init and cleanup.
  std::unique_ptr<QTemporaryDir> dir_;
};

// Runs with a QCoreApplication and needs no display; its event loop is enough for the sockets and
// timers used here.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "http_client_test.moc"
