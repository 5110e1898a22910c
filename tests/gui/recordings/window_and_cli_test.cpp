// The convert button and titlesmith-cli run are one run: the same recordings
// in two copies of a folder, one run by the window and one by the command
// line, must end with the same files (byte for byte), the same log lines and
// the same verdict (status bar "完了" / exit 0, "エラーがありました" / exit 4).
// The folders' names are ones Shift-JIS cannot hold, so the paths in both
// logs must come through whole.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <utility>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "recordings/conversion_run.h"
#include "recordings/night.h"
#include "platform/sjis.h"
#include "run_command.h"
#include "wav_writer.h"
#include "main_form_texts.h"

namespace fs = std::filesystem;
using namespace ts::guidepdf;

namespace {

std::string S(const QString& utf8) { return ts::sjis::FromUtf8(utf8.toStdString()); }

// One hour of five tracks; the fifth plays the fourth's song again.
std::vector<GuideHour> FiveTracks() {
  return {{S("1時"),
           {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}, {S("同じ歌"), S("同じ人")},
            {S("同じ歌"), S("同じ人")}}}};
}

QStringList Lines(const std::string& text) {
  QStringList lines = QString::fromStdString(text).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Whether every line of part appears in whole, in the same order.
bool InOrderWithin(const QStringList& part, const QStringList& whole) {
  qsizetype at = 0;
  for (const QString& line : part) {
    at = whole.indexOf(line, at);
    if (at < 0) return false;
    ++at;
  }
  return true;
}

// 変換 on the main window, the error log it opens closed with OK; the
// messages shown on the way.
QStringList ConvertClosingTheLog() {
  ts::ScopedPrompts prompts;
  prompts->modalAnswers.push_back([](QWidget* d) {
    static_cast<TForm3*>(d)->Button1->click();
    return 1;
  });
  Form1->Button3Click();
  return prompts->Messages();
}

// The recording dropped on the first row, the other four rows unticked.
void DropOnTheFirstRowOnly(const QString& recording) {
  Form1->HandleDroppedFiles({recording});
  for (int r = 1; r < 5; ++r) Form1->View().CheckListBox1->item(r)->setCheckState(Qt::Unchecked);
}

}  // namespace

class WindowAndCliTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString guide_;

  // Two new folders for one case, the window's and the command line's:
  // "<name> <n>/窓" and "<name> <n>/cli".
  std::pair<QString, QString> TwoFolders(const QString& name) {
    static int n = 0;
    const QString base = tmp_.path() + "/" + name + QStringLiteral(" %1").arg(++n);
    return {base + QStringLiteral("/窓"), base + QStringLiteral("/cli")};
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    const QString guides = tmp_.path() + "/guides";
    QVERIFY(QDir().mkpath(guides));
    guide_ = guides + "/401.pdf";
    QVERIFY(WriteFile(ts::QStringToPath(guide_), WriteGuidePdf(PagesFromHours(FiveTracks(), GuideLayout::Positional, 1, S("以上")))));
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
    ts::test::UseGuideFolder(ts::QStringToPath(guides + "/"));
  }
  void cleanupTestCase() { ts::test::EndProgram(); }

  void sameFilesLinesAndVerdict_data() {
    QTest::addColumn<QString>("encode");        // "", "acm" or "library"
    QTest::addColumn<bool>("deleteSource");
    QTest::addColumn<QStringList>("takes");     // name:rate, or name:broken; on rows 0, 1 ...
    QTest::addColumn<QStringList>("present");   // files there before the run
    QTest::addColumn<QString>("status");

    const QStringList five = {"t1.wav:44100", "t2.wav:44100", "t3.wav:44100", "t4.wav:44100", "t5.wav:44100"};
    QTest::newRow("renamed; an existing name and a repeated song refused")
        << QString() << false << five << QStringList{"歌手C - 風.wav"} << "エラーがありました";
    QTest::newRow("renamed, all well") << QString() << false << five.mid(0, 3) << QStringList{} << "完了";
    QTest::newRow("codec path, a 48 kHz take refused")
        << "acm" << true << QStringList{"t1.wav:44100", "t2.wav:48000", "t3.wav:44100"} << QStringList{}
        << "エラーがありました";
    QTest::newRow("codec path, a repeated song, an old output replaced")
        << "acm" << true << five << QStringList{"歌手A - 夜空.mp3"} << "エラーがありました";
    QTest::newRow("library path, a broken take")
        << "library" << true << QStringList{"t1.wav:44100", "t2.wav:broken", "t3.wav:44100"} << QStringList{}
        << "エラーがありました";
    QTest::newRow("library path, a repeated song") << "library" << true << five << QStringList{} << "エラーがありました";
    QTest::newRow("library path, all well") << "library" << false << five.mid(0, 2) << QStringList{} << "完了";
  }
  void sameFilesLinesAndVerdict() {
    QFETCH(QString, encode);
    QFETCH(bool, deleteSource);
    QFETCH(QStringList, takes);
    QFETCH(QStringList, present);
    QFETCH(QString, status);
    const auto [win, cli] = TwoFolders(QStringLiteral("été 🎵"));
    QStringList winFiles, cliFiles;
    for (const QString& dir : {win, cli}) {
      QVERIFY(QDir().mkpath(dir));
      for (const QString& take : takes) {
        const QString name = take.section(':', 0, 0), kind = take.section(':', 1);
        ts::test::WavSpec spec;
        spec.seconds = 0.4;
        spec.sampleRate = kind == "broken" ? 44100 : kind.toUInt();
        const std::string bytes = kind == "broken" ? std::string("not a recording") : ts::test::WavBytes(spec);
        QVERIFY(ts::test::WriteBytes(ts::QStringToPath(dir + "/" + name), bytes));
        (dir == win ? winFiles : cliFiles) << dir + "/" + name;
      }
      for (const QString& p : present) QVERIFY(ts::test::WriteBytes(ts::QStringToPath(dir + "/" + p), "an old file"));
    }

    // The window: the guide loaded, the takes dropped from hour 1, the rest unchecked.
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form5->OutputFormat = ts::StartupOutputFormat();
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(Form1->View().CheckListBox1->count(), 5);
    Form1->HandleDroppedFiles(winFiles);
    for (int r = static_cast<int>(takes.size()); r < 5; ++r) Form1->View().CheckListBox1->item(r)->setCheckState(Qt::Unchecked);
    Form1->View().CheckBox1->setChecked(!encode.isEmpty());
    Form5->RadioGroup1->SetItemIndex(encode == "library" ? 1 : 0);
    Form5->CheckBox1->setChecked(false);  // no resampling
    Form5->CheckBox2->setChecked(deleteSource);
    const QStringList windowMessages = ConvertClosingTheLog();

    // The command line, on the copy.
    std::vector<std::string> args = {"run", guide_.toStdString(), "--hour", "1"};
    if (!encode.isEmpty()) args.insert(args.end(), {"--encode", encode.toStdString(), "--jobs", "2"});
    if (deleteSource) args.push_back("--delete-source");
    for (const QString& f : cliFiles) args.push_back(f.toStdString());
    const ts::test::CommandResult r = ts::test::RunProgram(TITLESMITH_CLI, args);

    // The same files, byte for byte.
    const QStringList names = QDir(win).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(cli).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
      QFile a(win + "/" + name), b(cli + "/" + name);
      QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
      QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
    }
    // The same verdict.
    QCOMPARE(Form1->StatusText(), status);
    QCOMPARE(r.exitCode, status == "完了" ? 0 : 4);
    // The window's log lines, folder for folder, among the command's lines in
    // the same order, and its summary as the command's last line.
    QStringList windowLog = Form3->Lines();
    windowLog.replaceInStrings(win, "<folder>");
    QStringList cliLines = Lines(r.out);
    cliLines.replaceInStrings(cli, "<folder>");
    QVERIFY2(InOrderWithin(windowLog, cliLines), qPrintable(windowLog.join('\n') + "\n---\n" + cliLines.join('\n')));
    QCOMPARE(cliLines.last(), status == "完了" ? QStringLiteral("変換は全て正常に終了しました") : status);
    if (status == "完了") QCOMPARE(windowLog, QStringList{"変換は全て正常に終了しました"});
    // Whatever the window said in a message box the command says on its
    // error output (its first line: the box goes on with the reason and the
    // recording, which the command's line starts with).
    for (const QString& m : windowMessages) {
      const QString said = m.section('\n', 0, 0);
      QVERIFY2(QString::fromStdString(r.err).contains(said), qPrintable(m + " / " + QString::fromStdString(r.err)));
      QVERIFY2(m.endsWith(")") && m.contains("\n(録音 " + win + "/"), qPrintable(m));
    }
  }

  // A folder dropped among the recordings is no recording: the window and
  // the command line both refuse it, naming it, and touch nothing (it was
  // once planned as "sub -> … - T2", renaming the folder).
  void aDroppedFolderIsRefusedByBothNamingIt() {
    const QString base = tmp_.path() + QStringLiteral("/フォルダ入り");
    const QString win = base + "/窓", cli = base + "/cli";
    for (const QString& dir : {win, cli}) {
      QVERIFY(QDir().mkpath(dir + "/sub"));
      ts::test::WavSpec spec;
      spec.seconds = 0.2;
      QVERIFY(ts::test::WriteWav(ts::QStringToPath(dir + "/a.wav"), spec));
    }
    const QStringList before = QDir(win).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);

    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(Form1->View().CheckListBox1->count(), 5);
    ts::ScopedPrompts prompts;
    Form1->HandleDroppedFiles({win + "/a.wav", win + "/sub"});
    // Refused whole, in a message naming the folder; nothing is placed.
    QCOMPARE(prompts->Messages(), QStringList{win + "/sub はフォルダです。録音ファイルではありません。"});
    for (const ts::TrackEntry& e : Form1->night().Table().Entries) QVERIFY(e.SourcePath.empty());
    QCOMPARE(Form1->night().RowWithoutRecording(), std::optional<int>(0));

    const ts::test::CommandResult r = ts::test::RunProgram(
        TITLESMITH_CLI, {"run", guide_.toStdString(), "--hour", "1", (cli + "/a.wav").toStdString(),
                         (cli + "/sub").toStdString()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromStdString(r.err).contains(cli + "/sub: a folder, not a recording"),
             qPrintable(QString::fromStdString(r.err)));
    QCOMPARE(r.out, std::string());
    // Both copies as they were.
    QCOMPARE(QDir(win).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
    QCOMPARE(QDir(cli).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before);
  }

  // A rename the file system refuses says why, in the window's log and on
  // the command line alike: a separator of 300 characters makes a name too
  // long for it.
  void aRefusedRenameSaysWhyInBoth() {
    const QString base = tmp_.path() + QStringLiteral("/長い区切り");
    const QString win = base + "/窓", cli = base + "/cli";
    for (const QString& dir : {win, cli}) {
      QVERIFY(QDir().mkpath(dir));
      ts::test::WavSpec spec;
      spec.seconds = 0.2;
      QVERIFY(ts::test::WriteWav(ts::QStringToPath(dir + "/a.wav"), spec));
    }
    const QString separator(300, QChar('L'));
    const QString line = "<folder>/a.wav -> <folder>/歌手A " + separator +
                         " 夜空.wav に失敗 (名前がファイルシステムには長すぎます)";

    Form1->View().CheckBox1->setChecked(false);
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().Edit2->setText(separator);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    DropOnTheFirstRowOnly(win + "/a.wav");
    ConvertClosingTheLog();
    Form1->View().Edit2->setText(QStringLiteral("-"));
    QStringList windowLog = Form3->Lines();
    windowLog.replaceInStrings(win, "<folder>");
    QCOMPARE(windowLog, QStringList{line});

    const ts::test::CommandResult r =
        ts::test::RunProgram(TITLESMITH_CLI, {"run", guide_.toStdString(), "--hour", "1", "--separator",
                                              separator.toStdString(), (cli + "/a.wav").toStdString()});
    QCOMPARE(r.exitCode, 4);
    QStringList cliLines = Lines(r.out);
    cliLines.replaceInStrings(cli, "<folder>");
    QCOMPARE(cliLines, QStringList({line, "エラーがありました"}));
    QCOMPARE(QDir(win).entryList(QDir::Files), QStringList{"a.wav"});
    QCOMPARE(QDir(cli).entryList(QDir::Files), QStringList{"a.wav"});
  }

  // A path Shift-JIS cannot hold reaches the error log whole.
  void theErrorLogShowsPathsWhole() {
    const QString dir = tmp_.path() + QStringLiteral("/été 🎵");
    QVERIFY(QDir().mkpath(dir));
    ts::test::WavSpec spec;
    spec.seconds = 0.2;
    QVERIFY(ts::test::WriteWav(ts::QStringToPath(dir + "/a.wav"), spec));
    QVERIFY(ts::test::WriteBytes(ts::QStringToPath(dir + "/歌手A - 夜空.wav"), "someone else's"));
    Form1->View().CheckBox1->setChecked(false);
    Form1->ComboBox1Change();
    DropOnTheFirstRowOnly(dir + "/a.wav");
    ConvertClosingTheLog();
    QCOMPARE(Form3->Lines(), QStringList{dir + "/a.wav -> " + dir + "/歌手A - 夜空.wav に失敗 (同じ名前のファイルがあります)"});
  }

  // The automatic import's verdict on a first recording is one for a drop
  // with 自動取り込み機能 and for run --auto: a name that does not end in
  // three digits is searched from 000 (run --auto once refused take.wav and
  // rec-01.wav, whose series the window found from t000.wav and rec000.wav).
  void theAutomaticSeriesHasOneVerdict_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("present");  // besides the first
    QTest::addColumn<QStringList>("placed");   // the recordings of rows 0, 1 ...; none: no series found
    QTest::newRow("rec001.wav") << "rec001.wav" << QStringList{"rec002.wav", "rec003.wav"}
                                << QStringList{"rec001.wav", "rec002.wav", "rec003.wav"};
    QTest::newRow("rec01.wav") << "rec01.wav" << QStringList{"rec02.wav", "rec03.wav"} << QStringList{};
    QTest::newRow("001.wav") << "001.wav" << QStringList{"002.wav"} << QStringList{"001.wav", "002.wav"};
    QTest::newRow("rec999.wav") << "rec999.wav" << QStringList{"rec1000.wav", "rec1001.wav"}
                                << QStringList{"rec999.wav", "rec1000.wav", "rec1001.wav"};
    QTest::newRow("take.wav") << "take.wav" << QStringList{"t000.wav", "t001.wav"}
                              << QStringList{"t000.wav", "t001.wav"};
    QTest::newRow("rec-01.wav") << "rec-01.wav" << QStringList{"rec-02.wav", "rec000.wav", "rec001.wav"}
                                << QStringList{"rec000.wav", "rec001.wav"};
  }
  void theAutomaticSeriesHasOneVerdict() {
    QFETCH(QString, first);
    QFETCH(QStringList, present);
    QFETCH(QStringList, placed);
    const auto [win, cli] = TwoFolders(QStringLiteral("連番"));
    for (const QString& dir : {win, cli}) {
      QVERIFY(QDir().mkpath(dir));
      for (const QString& name : QStringList{first} + present)
        QVERIFY(ts::test::WriteBytes(ts::QStringToPath(dir + "/" + name), "RIFF"));
    }

    // The window: the guide loaded, the first recording dropped with the
    // automatic import on.
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox5->setChecked(true);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    ts::ScopedPrompts prompts;
    Form1->HandleDroppedFiles({win + "/" + first});
    Form1->View().CheckBox5->setChecked(false);
    QVERIFY(prompts->shown.empty());
    QStringList windowLines;
    for (const ts::RunItem& item : Form1->night().Plan(ts::RunSettings{}))
      windowLines << QString::fromStdString(item.refusal.empty() ? ts::PlannedLine(item) : item.refusal);
    windowLines.replaceInStrings(win, "<folder>");

    // The command line, on the copy.
    const ts::test::CommandResult r = ts::test::RunProgram(
        TITLESMITH_CLI, {"run", guide_.toStdString(), "--hour", "1", "--dry-run", "--auto", (cli + "/" + first).toStdString()});
    QStringList cliLines = Lines(r.out);
    cliLines.replaceInStrings(cli, "<folder>");

    QCOMPARE(windowLines, cliLines);
    QStringList sources;
    for (const QString& line : windowLines) sources << line.section(" -> ", 0, 0).section('/', -1);
    QCOMPARE(sources, placed);
    if (placed.isEmpty()) {
      // Nothing found: the window's status and the command's error say so alike.
      QVERIFY(Form1->StatusText().startsWith(QStringLiteral("連番の録音が見つかりません")));
      QCOMPARE(r.exitCode, 1);
      QVERIFY2(QString::fromStdString(r.err).contains(Form1->StatusText()), qPrintable(QString::fromStdString(r.err)));
    } else {
      QCOMPARE(r.exitCode, 0);
      QCOMPARE(Form1->StatusText(), QStringLiteral("1個のファイル名を取得しました。"));
    }
  }
};

QTEST_MAIN(WindowAndCliTest)
#include "window_and_cli_test.moc"
