// The about box opened from the main window's menu, with its version check
// against a real HTTP server on 127.0.0.1 started here.
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_form.h"
#include "app/program_location.h"
#include "app/startup.h"
#include "app/version.h"
#include "gui/guide_source/pdf_conf.h"
#include "platform_qt/http.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform_qt/shell.h"
#include "qt/http_server.h"
#include "main_form_texts.h"

using ts::test::LoopbackHttpServer;

namespace {

// %1 takes the reply as decoded, so a trailing line break or an empty reply must show up in the
// expected text too.
const QString kNewerPrompt = QStringLiteral("最新バージョン v%1 が公開されています。\nサポートサイトを開きますか？");

// A server that takes connections and never says a word.
class SilentServer {
 public:
  SilentServer() {
    // No port is given, so the system picks a free one; Url() reads it back and is usable only
    // after this call.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) sockets_.push_back(s);
    });
  }
  QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  // Sockets are never taken out of the list, so this counts every connection accepted so far,
  // including those the client has closed since.
  int Connections() const { return static_cast<int>(sockets_.size()); }

 private:
  QTcpServer server_;
  std::vector<QTcpSocket*> sockets_;  // owned by the server
};

// The real message boxes, with the about box itself run by the script.
class RealBoxes final : public ts::QtPrompts {
 public:
  explicit RealBoxes(ts::ScriptedPrompts& script) : script_(script) {}
  // Only this call goes to the script. Everything else is inherited from QtPrompts, so a
  // confirmation raised while the scripted about box runs appears as a real message box.
  int ShowModal(QWidget* dialog) override { return script_.ShowModal(dialog); }

 private:
  ts::ScriptedPrompts& script_;
};

}  // namespace

// What the desktop would open for a file: address.
class FileUrls : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls this by its name, given as the string "open", so it must stay a slot
  // taking a QUrl.
  void open(const QUrl& url) { urls << url; }
};

// The program is started once for the whole class, so Form1, Form4 and Form6 carry their state
// from one test to the next. init() therefore gives each test, and each data row, a new server,
// new prompts and an empty opened_, and resets the form settings that tests change.
class AboutBoxTest : public QObject {
  Q_OBJECT

  QTemporaryDir programDir_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<ts::ScopedPrompts> prompts_;
  // Filled by the shell opener that initTestCase() installs, in the order the targets were opened;
  // nothing reaches the real desktop through it.
  QStringList opened_;

  std::vector<ts::ScriptedPrompts::Shown> VersionPrompts() const {
    std::vector<ts::ScriptedPrompts::Shown> out;
    // The record also holds the about box itself, so only the confirmations placed at a position
    // are picked out. Tests that want nothing but the box count the whole record instead.
    for (const auto& s : prompts_->prompts.shown)
      if (s.kind == QLatin1String("confirm-at")) out.push_back(s);
    return out;
  }

  // "バージョン情報(&A)" as a user picks it; the box runs modally until
  // finished() is true (or timeoutMs has passed), then `whileOpen` runs and
  // the box is closed with its title-bar button. Returns how long the menu
  // item took.
  qint64 OpenAboutBox(const std::function<bool()>& finished, int timeoutMs = 5000,
                      const std::function<void()>& whileOpen = {}) {
    // The answer has to be queued before About1Click(), which blocks until the box closes. The
    // outer lambda copies its captures; the inner one may refer to locals because exec() keeps
    // this frame alive for as long as the timer can fire.
    prompts_->prompts.modalAnswers.push_back([=](QWidget* d) {
      auto* dialog = static_cast<QDialog*>(d);
      QElapsedTimer shown;
      shown.start();
      QTimer poll;
      poll.setInterval(20);
      QObject::connect(&poll, &QTimer::timeout, dialog, [&] {
        if (!dialog->isVisible()) return;
        // Running out of time is not a failure here: the box is closed in the same way, and the
        // caller's checks decide. With a condition that is never true, timeoutMs is simply how
        // long the box stays open.
        if (finished() || shown.elapsed() > timeoutMs) {
          // Stopped before whileOpen runs, so that events handled during its clicks or the close
          // cannot enter this block a second time.
          poll.stop();
          if (whileOpen) whileOpen();
          dialog->close();
        }
      });
      poll.start();
      return dialog->exec();
    });
    QElapsedTimer clock;
    clock.start();
    Form1->About1Click();
    return clock.elapsed();
  }
  // Finished once the server has answered and the check has ended.
  std::function<bool()> Answered() const {
    // Both parts are needed: before the check starts the component is not connected either, and
    // once a request has arrived the reply may still be on its way. Requests left from an earlier
    // showing would satisfy the first part at once.
    return [this] { return !server_->Requests().empty() && !Form4->NMHTTP1->Connected(); };
  }

 private slots:
  void initTestCase() {
    ts::SetUpApplication(*qApp);
    // The tests close windows over and over; closing the last visible one must not ask the
    // application to quit.
    qApp->setQuitOnLastWindowClosed(false);
    QVERIFY(programDir_.isValid());
    // Set before the program starts, so that startup already finds the temporary folder as the
    // program's place.
    ts::SetProgramFileForTesting(ts::QStringToPath(programDir_.path()) / "titlesmith");
    QVERIFY(ts::test::StartProgramShown());
    ts::SetShellOpener([this](const QString& target) {
      opened_ << target;
      return true;
    });
  }
  void cleanupTestCase() {
    // The opener captures this fixture, so it is taken out before the fixture goes away.
    ts::SetShellOpener({});
    ts::test::EndProgram();
  }
  void init() {
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->IsListening());
    prompts_ = std::make_unique<ts::ScopedPrompts>();
    opened_.clear();
    // Each test has its own server, so the address has to be renewed here; the old one points to a
    // server that cleanup() has destroyed.
    Form4->VersionAddress = server_->Url("/getver.cgi");
    Form6->CheckBox1->setChecked(true);
    // The version prompt is placed relative to the main window: from (192, 107) the offset (120,
    // 150) gives (312, 257), the place several tests expect.
    Form1->move(192, 107);
  }
  void cleanup() {
    prompts_.reset();
    server_.reset();
  }

  void boxShowsItsLabelsInPlace() {
    QCOMPARE(Form4->windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(Form4->size(), QSize(286, 132));
    QCOMPARE(Form4->Panel1->geometry(), QRect(4, 6, 277, 123));
    QCOMPARE(Form4->Panel1->frameShadow(), QFrame::Sunken);
    struct Expected {
      QLabel* label;
      QPoint place;
      QString text;
    };
    // Places are relative to Panel1, which itself starts at (4, 6). Label2 is compared with its
    // own text, so the table checks only its parent and place; that it has a text at all is
    // checked after the loop.
    const std::vector<Expected> labels{
        {Form4->Label1, {16, 16}, QStringLiteral("Kirivox Renamer v1.2 Preview Release")},
        {Form4->Label2, {104, 32}, Form4->Label2->text()},
        {Form4->Label3, {16, 56}, QStringLiteral("連絡先:")},
        {Form4->Label4, {64, 56}, ts::kContactAddress},
        {Form4->Label6, {16, 72}, QStringLiteral("URL:")},
        {Form4->Label7, {64, 72}, ts::kSupportAddress},
        {Form4->Label5, {14, 95}, QStringLiteral("バグ情報・ご意見などは上記アドレスまでどうぞ。")},
    };
    for (const Expected& e : labels) {
      // The cast gives both arguments of QCOMPARE the same type, which its template needs.
      QCOMPARE(e.label->parentWidget(), static_cast<QWidget*>(Form4->Panel1));
      QCOMPARE(e.label->pos(), e.place);
      QCOMPARE(e.label->text(), e.text);
    }
    QVERIFY(!Form4->Label2->text().isEmpty());
    QCOMPARE(Form4->Label5->width(), 247);
    QVERIFY(Form4->Label5->wordWrap());
    for (QLabel* link : {Form4->Label4, Form4->Label7}) {
      QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
      QVERIFY(link->font().underline());
      QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(Form4->Label4->text().contains(QStringLiteral("kirivox.example")));
    QVERIFY(Form4->Label7->text().startsWith(QStringLiteral("http://www.kirivox.example/")));
    // init() has replaced the form's address with the local server's, so the address the program
    // ships with is checked through its constant.
    QVERIFY(Form4->VersionAddress != ts::kVersionAddress);
    QCOMPARE(QUrl(ts::kVersionAddress).path(), QStringLiteral("/getver.cgi"));
    QCOMPARE(QUrl(ts::kVersionAddress).host(), QStringLiteral("www.kirivox.example"));
  }

  void linksOpenThroughTheShell() {
    // The reply equals the running version, so no prompt comes between the two clicks and the box.
    server_->ServeOk("/getver.cgi", "1.2 Preview Release");
    OpenAboutBox(Answered(), 5000, [] {
      QTest::mouseClick(Form4->Label4, Qt::LeftButton);
      QTest::mouseClick(Form4->Label7, Qt::LeftButton);
    });
    QCOMPARE(opened_, QStringList({QStringLiteral("mailto:") + ts::kContactAddress, ts::kSupportAddress}));
  }

  void noRequestWhilePastDownloadIsOff() {
    server_->ServeOk("/getver.cgi", "1.3");
    Form6->CheckBox1->setChecked(false);
    // The box is held open for 400 ms to give an unwanted request time to arrive. A reply of 1.3
    // would also have raised a prompt.
    OpenAboutBox([] { return false; }, 400);
    QVERIFY(server_->Requests().empty());
    QVERIFY(VersionPrompts().empty());
  }

  void runningVersionShowsNoPrompt() {
    server_->ServeOk("/getver.cgi", "1.2 Preview Release");
    OpenAboutBox(Answered());
    QCOMPARE(server_->Requests().size(), size_t(1));
    QCOMPARE(server_->Requests()[0].method, QByteArray("GET"));
    QCOMPARE(server_->Requests()[0].path, QByteArray("/getver.cgi"));
    QVERIFY(VersionPrompts().empty());
    QVERIFY(opened_.isEmpty());
  }

  void otherVersionTextIsOfferedAsItCame_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    // The reply is compared exactly: a trailing line break, other letter case or an empty body
    // each count as a different version and are offered. The last row expects the bytes after
    // "1.3" to be decoded as Shift-JIS.
    QTest::newRow("newer") << QByteArray("1.3") << QStringLiteral("1.3");
    QTest::newRow("same text with a line break") << QByteArray("1.2 Preview Release\n")
                                                 << QStringLiteral("1.2 Preview Release\n");
    QTest::newRow("other case") << QByteArray("1.2 preview release") << QStringLiteral("1.2 preview release");
    QTest::newRow("empty answer") << QByteArray() << QString();
    QTest::newRow("Shift-JIS text") << QByteArray("1.3\x90\xB3\x8E\xAE\x94\xC5") << QStringLiteral("1.3正式版");
  }
  void otherVersionTextIsOfferedAsItCame() {
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    server_->ServeOk("/getver.cgi", body);
    OpenAboutBox(Answered());
    const auto prompts = VersionPrompts();
    QCOMPARE(prompts.size(), size_t(1));
    QCOMPARE(prompts[0].caption, QStringLiteral("確認"));
    QCOMPARE(prompts[0].text, kNewerPrompt.arg(shown));
    QCOMPARE(prompts[0].position, QPoint(192 + 120, 107 + 150));
    QVERIFY(opened_.isEmpty());  // cancelled (the scripted default)
  }

  void promptFollowsTheMainWindow() {
    server_->ServeOk("/getver.cgi", "1.3");
    OpenAboutBox(Answered());
    Form1->move(300, 40);
    // Without this the first showing's request would make Answered() true on the first tick of the
    // second, before the new check had run.
    server_->ClearRequests();
    OpenAboutBox(Answered());
    const auto prompts = VersionPrompts();
    QCOMPARE(prompts.size(), size_t(2));
    QCOMPARE(prompts[0].position, QPoint(312, 257));
    QCOMPARE(prompts[1].position, Form1->pos() + QPoint(120, 150));
    // 300 + 120 and 40 + 150. The line above checks the offset from wherever the window is; this
    // one also proves that the move took effect.
    QCOMPARE(prompts[1].position, QPoint(420, 190));
  }

  void okOpensTheSupportSiteCancelNothing_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("OK") << true << QStringList{ts::kSupportAddress};
    QTest::newRow("Cancel") << false << QStringList{};
  }
  void okOpensTheSupportSiteCancelNothing() {
    QFETCH(bool, ok);
    QFETCH(QStringList, opened);
    server_->ServeOk("/getver.cgi", "2.0");
    // Queued before the box opens, because the prompt is answered while OpenAboutBox() is still
    // running.
    prompts_->prompts.confirmAnswers.push_back(ok);
    OpenAboutBox(Answered());
    QCOMPARE(VersionPrompts().size(), size_t(1));
    QCOMPARE(opened_, opened);
  }

  void serverErrorShowsNothing() {
    server_->ServeNotFound("/getver.cgi");
    OpenAboutBox(Answered());
    // Shows that the check did ask, so the missing prompt comes from the error reply and not from
    // a check that never ran.
    QCOMPARE(server_->Requests().size(), size_t(1));
    QVERIFY(prompts_->prompts.shown.size() == 1);  // the box itself, nothing more
  }

  void refusedConnectionLeavesTheBoxUsable() {
    Form4->VersionAddress = QStringLiteral("http://127.0.0.1:%1/getver.cgi").arg(ts::test::ClosedLoopbackPort());
    // No request can reach server_ here, so Answered() would never turn true; a fixed 500 ms
    // leaves time for the refusal, and the click then proves that the box still responds.
    OpenAboutBox([] { return false; }, 500, [] { QTest::mouseClick(Form4->Label4, Qt::LeftButton); });
    QCOMPARE(opened_, QStringList{QStringLiteral("mailto:") + ts::kContactAddress});
    QVERIFY(prompts_->prompts.shown.size() == 1);  // no error box, no prompt
    QVERIFY(!Form4->isVisible());
  }

  // The real confirmation box: caption, question icon, OK and キャンセル, and
  // its top-left corner where it was asked to be (not centred on its owner).
  void confirmationBoxStandsWhereItIsAsked_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("キャンセル") << false;
  }
  void confirmationBoxStandsWhereItIsAsked() {
    QFETCH(bool, ok);
    ts::QtPrompts real;
    QString title, text;
    QPoint place;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Scheduled first because ConfirmAt() blocks; the timer fires inside the box's own event loop.
    // The values are only collected there and compared after the call returns, and the click comes
    // last since it ends the box.
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      place = box->pos();
      icon = box->icon();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    const bool answer = real.ConfirmAt(kNewerPrompt.arg("1.3"), QStringLiteral("確認"), QPoint(312, 257));
    QCOMPARE(answer, ok);
    QCOMPARE(title, QStringLiteral("確認"));
    QCOMPARE(text, kNewerPrompt.arg("1.3"));
    QCOMPARE(place, QPoint(312, 257));
    QCOMPARE(icon, QMessageBox::Question);
    // The order of the buttons depends on the platform's style, so they are compared sorted.
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("キャンセル")}));
  }

  // Anyone on the way of the plain HTTP check writes the reply: in the real
  // box it is shown as its characters, its image is not drawn (the box keeps
  // its size, its buttons on the screen) and its link cannot be followed.
  void aMarkedUpReplyIsShownAsItsCharactersInTheRealBox_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("image") << QByteArray("<img src=\"file:///usr/share/pixmaps/debian-logo.png\" width=1500 height=3000>");
    QTest::newRow("link") << QByteArray("<a href=\"file:///etc/passwd\">1.3</a>");
  }
  void aMarkedUpReplyIsShownAsItsCharactersInTheRealBox() {
    QFETCH(QByteArray, body);
    server_->ServeOk("/getver.cgi", body);
    FileUrls files;
    // Any file: address opened through QDesktopServices now lands in files.urls, so a followed
    // link would be seen.
    QDesktopServices::setUrlHandler("file", &files, "open");
    RealBoxes boxes(prompts_->prompts);
    // From here confirmations are real while the about box stays scripted. The previous prompts
    // must be put back before boxes goes out of scope.
    ts::Prompts* previous = ts::SetPrompts(&boxes);
    bool seen = false;
    QString text;
    // Starts at a value other than the expected one, so the check below cannot pass unless the box
    // was really inspected.
    Qt::TextFormat format = Qt::AutoText;
    QSize size;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // While only the about box is open the cast gives null, as it is no QMessageBox, and the
      // timer waits for the next tick.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      // The object name Qt itself gives to the label that holds a message box's text.
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      QVERIFY(label);
      text = label->text();
      format = label->textFormat();
      size = box->size();
      // Where a link would be: the start of the first line.
      QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(40, 6));
      box->button(QMessageBox::Cancel)->click();
      seen = true;
    });
    poll.start();
    // The timer in OpenAboutBox() keeps ticking under the confirmation box, so the about box is
    // closed only after seen is set, or after the 5 seconds.
    OpenAboutBox([&seen] { return seen; });
    ts::SetPrompts(previous);
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY(seen);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(text, kNewerPrompt.arg(QString::fromLatin1(body)));
    // The image row asks for 1500 × 3000 pixels, so a box that drew it would exceed both limits.
    QVERIFY2(size.width() < 1000 && size.height() < 700, qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    QVERIFY(files.urls.isEmpty());
    QVERIFY(opened_.isEmpty());
  }

  void silentServerNeverHoldsTheBox() {
    SilentServer silent;
    Form4->VersionAddress = silent.Url("/getver.cgi");
    // The condition holds as soon as the connection is accepted, so the box is clicked and closed
    // while the request still waits for a reply.
    const qint64 took = OpenAboutBox([&silent] { return silent.Connections() > 0; }, 5000, [] {
      QTest::mouseClick(Form4->Label7, Qt::LeftButton);
    });
    QCOMPARE(silent.Connections(), 1);
    QCOMPARE(opened_, QStringList{ts::kSupportAddress});
    // Closed as soon as asked, not after the component's 30 s stall limit.
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    QVERIFY(!Form4->isVisible());
    QVERIFY(!Form4->NMHTTP1->Connected());
    QVERIFY(VersionPrompts().empty());

    // The next showing asks again, and an answer then is taken.
    server_->ServeOk("/getver.cgi", "1.3");
    Form4->VersionAddress = server_->Url("/getver.cgi");
    // server_ has had no request yet, since the first showing went to the silent server, so
    // Answered() waits for this one.
    OpenAboutBox(Answered());
    QCOMPARE(VersionPrompts().size(), size_t(1));
  }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The .moc file is included because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
