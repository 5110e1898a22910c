// The main window on a machine without LAME (run through without_lame.sh):
// it starts, renames, and each encoder fails as the user should see it, the
// recordings kept.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform/lame_library.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "wav_writer.h"

using namespace ts::guidepdf;

namespace {

// The guide writer gets its texts as Shift-JIS, so the UTF-8 literals pass through here first.
std::string S(const char* utf8) { return ts::sjis::FromUtf8(utf8); }

const QString kNotInstalled =
    QStringLiteral("MP3エンコーダ (LAME) がインストールされていません。Debian パッケージ libmp3lame0 をインストールしてください。");

}  // namespace

// The program is started once and shared by the tests, so init sets the options, the list and the
// log again before each one. A test drops two recordings, presses the convert button through Run,
// then compares the messages, the files left in rec_ and the log or status text.
class NoLameWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString rec_;

  // Hidden files are listed too, so a hidden temporary file left by a failed encode would break
  // the comparison.
  QStringList Files() const { return QDir(rec_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // A QVERIFY that fails here returns from Drop alone, before anything is dropped; the calling
  // test still goes on.
  void Drop(const QStringList& names) {
    QStringList paths;
    for (const QString& n : names) {
      QVERIFY(ts::test::WriteWav(ts::QStringToPath(rec_ + "/" + n), ts::test::WavSpec{}));
      paths << rec_ + "/" + n;
    }
    Form1->HandleDroppedFiles(paths);
  }

  // Runs the convert button; the log window is closed with OK.
  static QStringList Run(ts::ScopedPrompts& prompts) {
    // The answer has to be queued before Button3Click, because the log window is answered during
    // that call.
    prompts->modalAnswers.push_back([](QWidget* dialog) {
      auto* log = qobject_cast<TForm3*>(dialog);
      if (log) log->Button1->click();
      return log ? log->result() : int(QDialog::Rejected);
    });
    Form1->Button3Click();
    return prompts->Messages();
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!ts::lame::Library::Load()->Loaded(), "LAME can be loaded: run this through without_lame.sh");
    QVERIFY(tmp_.isValid());
    // The title comes first and the singer second; the row name turns them round, so 夜空 by 歌手A
    // becomes "歌手A - 夜空.wav".
    const std::vector<GuideHour> hours = {{S("1時"), {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}}}};
    QVERIFY(WriteFile(ts::QStringToPath(tmp_.path() + "/401.pdf"),
                      WriteGuidePdf(PagesFromHours(hours, GuideLayout::Positional, 1, S("以上")))));
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
  }
  void cleanupTestCase() { ts::test::EndProgram(); }
  void init() {
    // Static, so the count goes on from test to test (rec1, rec2, rec3) and no test finds
    // another's recordings.
    static int n = 0;
    rec_ = tmp_.path() + QStringLiteral("/rec%1").arg(++n);
    QVERIFY(QDir().mkpath(rec_));
    Form1->View().CheckBox1->setChecked(false);
    Form1->View().CheckBox3->setChecked(true);
    Form5->CheckBox2->setChecked(true);  // delete the recording after a good encode
    ts::test::UseGuideFolder(ts::QStringToPath(tmp_.path() + "/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    // Called directly, so the guide is loaded even when 401 was already the current item and Qt
    // signals no change.
    Form1->ComboBox1Change();
    QCOMPARE(ts::test::ListTexts(), QStringList({"歌手A - 夜空.wav", "歌手B - 海へ.wav"}));
    Form3->Clear();
  }

  void renamingNeedsNoEncoder() {
    Drop({"t1.wav", "t2.wav"});
    ts::ScopedPrompts prompts;
    QVERIFY(Run(prompts).isEmpty());
    QCOMPARE(Files(), QStringList({"歌手A - 夜空.wav", "歌手B - 海へ.wav"}));
    QCOMPARE(Form3->Lines(), QStringList{"変換は全て正常に終了しました"});
  }

  void theCodecPathSaysTheEncoderIsNotInstalledAndKeepsTheRecordings() {
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(0);
    Drop({"t1.wav", "t2.wav"});
    ts::ScopedPrompts prompts;
    // Each message names its recording; each log line the recording and why.
    QCOMPARE(Run(prompts), QStringList({kNotInstalled + "\n(録音 " + rec_ + "/t1.wav)",
                                        kNotInstalled + "\n(録音 " + rec_ + "/t2.wav)"}));
    // Both recordings remain although init switched on deletion after a good encode.
    QCOMPARE(Files(), QStringList({"t1.wav", "t2.wav"}));
    const QStringList log = Form3->Lines();
    // Checked before log[0] is read, which would be out of range in an empty log.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].endsWith(QStringLiteral("歌手A - 夜空.wav のエンコードに失敗 (録音 ") + rec_ + "/t1.wav: " +
                             kNotInstalled + ")"),
             qPrintable(log[0]));
    QCOMPARE(Form1->StatusText(), QStringLiteral("エラーがありました"));
  }

  void theLibraryPathShowsItsMessageForEachTrackAndKeepsTheRecordings() {
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(1);
    Drop({"t1.wav", "t2.wav"});
    ts::ScopedPrompts prompts;
    // Ends inside the open bracket, after the folder; the file name and the closing bracket are
    // added for each track below.
    const QString cannot = QStringLiteral("午後DLLを初期化できません\n") + kNotInstalled + "\n(録音 " + rec_;
    QCOMPARE(Run(prompts), QStringList({cannot + "/t1.wav)", cannot + "/t2.wav)"}));
    QCOMPARE(Files(), QStringList({"t1.wav", "t2.wav"}));
    QCOMPARE(Form1->StatusText(), QStringLiteral("エラーがありました"));
  }
};

QTEST_MAIN(NoLameWindowTest)
#include "no_lame_window_test.moc"
