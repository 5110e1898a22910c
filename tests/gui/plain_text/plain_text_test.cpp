// Text from outside the program (a server's reply, file and folder names,
// guide texts, error texts) reaches the screen as its characters: the real
// message boxes and input boxes, and the main window's panel, never read it
// as markup, so no image is drawn and no link can be followed.
#include <QApplication>
#include <QDesktopServices>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "wav_writer.h"

using namespace ts::guidepdf;

namespace {

// Texts as a hostile server or a strange file name would bring them.
const QString kImage = QStringLiteral("<img src=\"file:///usr/share/pixmaps/debian-logo.png\" width=1500 height=3000>");
const QString kLink = QStringLiteral("<a href=\"file:///etc/passwd\">passwd</a>");
const QString kBold = QStringLiteral("<b>1.3</b>");

}  // namespace

// Records what would be opened through the desktop for file: addresses.
class Opened : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class PlainTextTest : public QObject {
  Q_OBJECT
  Opened opened_;
  QTemporaryDir tmp_;

  struct Seen {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QSize size;
  };

  // Runs ask() (which shows one real box); when the box is up, looks at its
  // text label, clicks in the middle of the text and closes the box.
  static Seen WhileShown(const std::function<void()>& ask) {
    Seen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      poll.stop();
      QLabel* label = nullptr;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) label = box->findChild<QLabel*>("qt_msgbox_label");
      else label = modal->findChild<QLabel*>();
      if (label) {
        seen.text = label->text();
        seen.format = label->textFormat();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, label->height() / 2));
      }
      seen.size = modal->size();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Cancel (or No) where there is one: nothing may be opened by it.
        QAbstractButton* close = box->button(QMessageBox::Cancel);
        if (!close) close = box->button(QMessageBox::No);
        if (!close) close = box->button(QMessageBox::Ok);
        close->click();
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      }
    });
    poll.start();
    ask();
    return seen;
  }

  static void ExpectPlain(const Seen& seen, const QString& shown) {
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.text, shown);
    QVERIFY2(seen.size.width() < 1000 && seen.size.height() < 700,
             qPrintable(QStringLiteral("%1x%2").arg(seen.size.width()).arg(seen.size.height())));
  }

 private slots:
  void initTestCase() {
    QDesktopServices::setUrlHandler("file", &opened_, "open");
    QVERIFY(tmp_.isValid());
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler("file");
    ts::test::EndProgram();
  }
  void init() { opened_.urls.clear(); }

  // Every kind of box the program shows, with each kind of markup in it.
  void everyBoxShowsItsTextAsCharacters_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    for (const QString kind : {"message", "confirm", "confirm-at", "input"}) {
      QTest::newRow(qPrintable(kind + " image")) << kind << kImage;
      QTest::newRow(qPrintable(kind + " link")) << kind << kLink;
      QTest::newRow(qPrintable(kind + " bold")) << kind << kBold;
    }
  }
  void everyBoxShowsItsTextAsCharacters() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const QString shown = QStringLiteral("最新バージョン v") + text + QStringLiteral(" が公開されています。");
    ts::QtPrompts real;
    Seen seen;
    if (kind == "message") seen = WhileShown([&] { real.Message(shown, QString(), ts::Prompts::Icon::Error); });
    if (kind == "confirm") seen = WhileShown([&] { QVERIFY(!real.Confirm(shown, QStringLiteral("確認"))); });
    if (kind == "confirm-at")
      seen = WhileShown([&] { QVERIFY(!real.ConfirmAt(shown, QStringLiteral("確認"), QPoint(20, 20))); });
    if (kind == "input")
      seen = WhileShown([&] { QVERIFY(!real.Input(QStringLiteral("Authentication required"), shown, QString(), false)); });
    ExpectPlain(seen, shown);
    QVERIFY(opened_.urls.isEmpty());
  }

  // The panel of an encode names the recording's folder and the row: a folder
  // named like markup shows as its name.
  void theEncodePanelShowsTheFolderAsItsName() {
#ifdef _WIN32
    QSKIP("Windows' file names cannot hold < > and \", so no folder can look like markup there");
#endif
    const std::vector<GuideHour> hours = {{ts::sjis::FromUtf8("1時"), {{"<b>Song</b>", "<i>Singer</i>"}}}};
    QVERIFY(WriteFile(ts::QStringToPath(tmp_.path() + "/401.pdf"),
                      WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, ts::sjis::FromUtf8("以上")))));
    const QString folder = tmp_.path() + "/<img src=\"x.png\" width=\"900\">";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(ts::test::WriteWav(ts::QStringToPath(folder + "/take.wav"), ts::test::WavSpec{}));
    ts::test::UseGuideFolder(ts::QStringToPath(tmp_.path() + "/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    Form1->HandleDroppedFiles({folder + "/take.wav"});
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(0);
    Form5->CheckBox2->setChecked(false);

    QString panel;
    Qt::TextFormat format = Qt::AutoText;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (Form1->View().Panel1->isVisible() && panel.isEmpty()) {
        panel = Form1->View().Panel1->text();
        format = Form1->View().Panel1->textFormat();
      }
    });
    watch.start();
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([](QWidget* dialog) {
      if (auto* log = qobject_cast<TForm3*>(dialog)) log->Button1->click();
      return int(QDialog::Accepted);
    });
    Form1->Button3Click();
    watch.stop();
    QVERIFY2(!panel.isEmpty(), "the panel was never seen");
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(panel.startsWith(folder + "/"), qPrintable(panel));
    QVERIFY2(panel.endsWith(QStringLiteral("を処理中")), qPrintable(panel));
    QVERIFY(prompts->Messages().isEmpty());
  }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"
