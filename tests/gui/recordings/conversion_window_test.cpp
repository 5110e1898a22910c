// The convert button as the user runs it: recordings (real WAV files in a
// temporary folder) dropped on a loaded guide, then renamed or encoded
// through the MP3 library, with the error log, the status bar, the panel
// and the controls watched.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "encoding/codec_encode.h"
#include "gui/encoding/option.h"
#include "encoding/riff.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "mp3_check.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "gui/recordings/list_rows.h"
#include "recordings/recording_list.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace ts::guidepdf;

namespace {

std::string S(const QString& utf8) { return ts::sjis::FromUtf8(utf8.toStdString()); }

const QString kAllWell = QStringLiteral("変換は全て正常に終了しました");
const QString kErrors = QStringLiteral("エラーがありました");
const QString kCannotStart = QStringLiteral("午後DLLを初期化できません");
const QString kEncodeError = QStringLiteral("エンコード中にエラーが発生しました。");

// Ten tracks in two hours; tracks 3 and 4 have the same title and performer.
std::vector<GuideHour> TenTracks() {
  return {{S("1時 ポップス"),
           {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}, {S("同じ歌"), S("同じ人")},
            {S("同じ歌"), S("同じ人")}}},
          {S("2時 ジャズ"),
           {{S("朝"), S("歌手F")}, {S("昼"), S("歌手G")}, {S("夕"), S("歌手H")}, {S("夜"), S("歌手I")},
            {S("月"), S("歌手J")}}}};
}
const QStringList kNames = {"歌手A - 夜空.wav", "歌手B - 海へ.wav", "歌手C - 風.wav", "同じ人 - 同じ歌.wav",
                            "同じ人 - 同じ歌.wav", "歌手F - 朝.wav", "歌手G - 昼.wav", "歌手H - 夕.wav",
                            "歌手I - 夜.wav", "歌手J - 月.wav"};

// "エンコード中（1/3 件、41%）": the run's one progress, of items items.
bool IsRunProgress(const QString& text, int items) {
  static const QRegularExpression re(QStringLiteral("^エンコード中（(\\d+)/(\\d+) 件、(\\d+)%）$"));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() && m.captured(2).toInt() == items;
}

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Which of the controls a run locks are enabled, in one string.
QString LockedControlStates() {
  QString s;
  for (QWidget* w : {static_cast<QWidget*>(Form1->View().Button1), static_cast<QWidget*>(Form1->View().Button2),
                     static_cast<QWidget*>(Form1->View().Button3), static_cast<QWidget*>(Form1->View().Button4),
                     static_cast<QWidget*>(Form1->View().Button5), static_cast<QWidget*>(Form1->View().Button6),
                     static_cast<QWidget*>(Form1->View().Button8), static_cast<QWidget*>(Form1->View().GroupBox1),
                     static_cast<QWidget*>(Form1->View().GroupBox2), static_cast<QWidget*>(Form1->View().CheckBox1),
                     static_cast<QWidget*>(Form1->View().Edit1), static_cast<QWidget*>(Form1->View().CheckListBox1)})
    s += w->isEnabled() ? '1' : '0';
  s += Form1->View().O1->isEnabled() ? '1' : '0';
  s += Form1->View().About1->isEnabled() ? '1' : '0';
  return s;
}

}  // namespace

class ConversionWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString guides_;
  QString rec_;  // the recordings' folder of the current test

  QString Rec(const QString& name) const { return rec_ + "/" + name; }
  QStringList Files() const { return QDir(rec_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // Writes the recordings (short real WAV files) and drops them on the window.
  void Drop(const QStringList& names, double seconds = 0.2, std::uint32_t rate = 44100) {
    QStringList paths;
    for (const QString& n : names) {
      ts::test::WavSpec spec;
      spec.seconds = seconds;
      spec.sampleRate = rate;
      QVERIFY(ts::test::WriteWav(ts::QStringToPath(Rec(n)), spec));
      paths << Rec(n);
    }
    Form1->HandleDroppedFiles(paths);
  }
  void Check(int row, bool on) { Form1->View().CheckListBox1->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
  // The log window's answer: OK pressed.
  static std::function<int(QWidget*)> PressOk() {
    return [](QWidget* dialog) {
      auto* log = qobject_cast<TForm3*>(dialog);
      if (!log) return int(QDialog::Rejected);
      log->Button1->click();
      return log->result();
    };
  }
  static QStringList LogLines() { return Form3->Lines(); }
  static QStringList Modals(const ts::ScriptedPrompts& p) {
    QStringList out;
    for (const auto& s : p.shown)
      if (s.kind == "modal") out << s.caption;
    return out;
  }
  void UseLibrary(bool deleteSource) { UseEncoder(1, deleteSource); }
  void UseEncoder(int codec, bool deleteSource) {
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(codec);
    Form5->CheckBox2->setChecked(deleteSource);
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    guides_ = tmp_.path() + "/guides";
    QVERIFY(QDir().mkpath(guides_));
    QVERIFY(WriteFile(ts::QStringToPath(guides_ + "/401.pdf"),
                      WriteGuidePdf(PagesFromHours(TenTracks(), GuideLayout::Positional, 1, S("以上")))));
    // The settings file of the program closed at the end lives in the
    // test's own folder, not beside the test program.
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
  }
  void cleanupTestCase() { ts::test::EndProgram(); }

  void init() {
    static int n = 0;
    rec_ = tmp_.path() + QStringLiteral("/録音 %1").arg(++n);
    QVERIFY(QDir().mkpath(rec_));
    if (!Form1->isVisible()) {
      Form1->show();
      QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    Form1->View().CheckBox1->setChecked(false);
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form5->RadioGroup1->SetItemIndex(0);
    Form5->CheckBox2->setChecked(false);
    Form5->CheckBox3->setChecked(false);
    // One worker: the run on the window's own thread, item by item (the
    // workers' run has tests of its own).
    Form5->SetJobs(1);
    Form5->OutputFormat = ts::StartupOutputFormat();
    ts::test::UseGuideFolder(ts::QStringToPath(guides_ + "/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(ts::test::ListTexts(), kNames);
    Form3->Clear();
  }

  // ---- the error log window ---------------------------------------------------

  void errorLogWindowKeepsItsLinesUntilCleared() {
    QCOMPARE(Form3->windowTitle(), QStringLiteral("エラーログ"));
    QCOMPARE(Form3->size(), QSize(381, 269));
    QVERIFY(Form3->Button1->isDefault());
    QVERIFY(!Form3->Memo1->isReadOnly());
    QCOMPARE(Form3->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Form3->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    Form3->AppendLine("一行目");
    Form3->AppendLine("二行目");
    QCOMPARE(Form3->Lines(), QStringList({"一行目", "二行目"}));
    // Shown for real: modal, centred on the main window, closed by OK.
    bool shown = false;
    QPoint centre, mainCentre;
    QTimer::singleShot(0, [&] {
      shown = Form3->isVisible() && Form3->isModal();
      centre = Form3->geometry().center();
      mainCentre = Form1->frameGeometry().center();
      Form3->Button1->click();
    });
    QCOMPARE(ts::QtPrompts().ShowModal(Form3), int(QDialog::Accepted));
    QVERIFY(shown);
    QVERIFY2((centre - mainCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(centre.x()).arg(centre.y()).arg(mainCentre.x()).arg(mainCentre.y())));
    QCOMPARE(Form3->Lines(), QStringList({"一行目", "二行目"}));
    Form3->Clear();
    QCOMPARE(Form3->Lines(), QStringList());
  }

  // ---- renaming ---------------------------------------------------------------

  void noGuideLogsOnlyTheSuccessLine() {
    QVERIFY(Form1->night().TakeTable(ts::TrackTable{}, ts::NameRuleFromForm(Form1->View())));
    Form3->AppendLine("前の実行の行");
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    Form1->View().Button3->click();
    QCOMPARE(LogLines(), QStringList{kAllWell});
    QCOMPARE(Form1->StatusText(), QStringLiteral("完了"));
    QCOMPARE(Modals(prompts.prompts), QStringList{"エラーログ"});
    QVERIFY(prompts->Messages().isEmpty());
  }

  void aCheckedRowWithoutRecordingStopsTheRunBeforeAnything() {
    Check(4, false);
    Drop({"t01.wav", "t02.wav", "t03.wav", "t04.wav", "t05.wav", "t06.wav", "t07.wav", "t08.wav", "t09.wav"});
    Check(4, true);  // checked again, without a recording
    const QStringList before = Files();
    Form3->AppendLine("前の実行の行");
    ts::ScopedPrompts prompts;

    Form1->Button3Click();

    QCOMPARE(prompts->Messages(), QStringList{"同じ人 - 同じ歌.wav の変換元ファイルが指定されていません。"});
    QCOMPARE(Modals(prompts.prompts), QStringList());
    QCOMPARE(Files(), before);
    QCOMPARE(LogLines(), QStringList());  // emptied before the check
  }

  void renames_data() {
    QTest::addColumn<QList<int>>("unchecked");     // rows unchecked after the drop
    QTest::addColumn<QStringList>("present");      // files in the folder before the run: name=content
    QTest::addColumn<QStringList>("files");        // the folder afterwards
    QTest::addColumn<QStringList>("log");          // "old|new|reason" for a failed or refused rename
    QTest::addColumn<QString>("status");

    // t01.wav ... t10.wav are dropped on rows 0 to 9.
    QStringList renamed = kNames;
    renamed.removeAt(4);  // the second 同じ人 - 同じ歌.wav cannot be made
    QTest::newRow("every checked row renamed; the second of two equal names is refused with the reason")
        << QList<int>{} << QStringList{} << Sorted(renamed + QStringList{"t05.wav"})
        << QStringList{"t05.wav|同じ人 - 同じ歌.wav|この変換で先に書き出すファイルと同じ名前です"} << kErrors;
    QTest::newRow("unchecked rows keep their recordings as they are")
        << QList<int>{1, 2, 4} << QStringList{}
        << Sorted({"歌手A - 夜空.wav", "t02.wav", "t03.wav", "同じ人 - 同じ歌.wav", "t05.wav", "歌手F - 朝.wav",
                   "歌手G - 昼.wav", "歌手H - 夕.wav", "歌手I - 夜.wav", "歌手J - 月.wav"})
        << QStringList{} << kAllWell;
    QTest::newRow("an existing file is never replaced")
        << QList<int>{3, 4} << QStringList{"歌手C - 風.wav=someone else's"}
        << Sorted({"歌手A - 夜空.wav", "歌手B - 海へ.wav", "t03.wav", "歌手C - 風.wav", "t04.wav", "t05.wav",
                   "歌手F - 朝.wav", "歌手G - 昼.wav", "歌手H - 夕.wav", "歌手I - 夜.wav", "歌手J - 月.wav"})
        << QStringList{"t03.wav|歌手C - 風.wav|同じ名前のファイルがあります"} << kErrors;
  }
  void renames() {
    QFETCH(QList<int>, unchecked);
    QFETCH(QStringList, present);
    QFETCH(QStringList, files);
    QFETCH(QStringList, log);
    QFETCH(QString, status);

    QStringList recordings;
    for (int i = 1; i <= 10; ++i) recordings << QStringLiteral("t%1.wav").arg(i, 2, 10, QChar('0'));
    Drop(recordings);
    for (int r : unchecked) Check(r, false);
    for (const QString& p : present) {
      QFile f(Rec(p.section('=', 0, 0)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(p.section('=', 1).toUtf8());
    }
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    QCOMPARE(Files(), files);
    QStringList expected;
    for (const QString& l : log) {
      const QString reason = l.section('|', 2);
      expected << Rec(l.section('|', 0, 0)) + " -> " + Rec(l.section('|', 1, 1)) + " に失敗" +
                      (reason.isEmpty() ? QString() : " (" + reason + ")");
    }
    if (expected.isEmpty()) expected << kAllWell;
    QCOMPARE(LogLines(), expected);
    QCOMPARE(Form1->StatusText(), status == kAllWell ? QStringLiteral("完了") : status);
    QCOMPARE(Modals(prompts.prompts), QStringList{"エラーログ"});
    QVERIFY(prompts->Messages().isEmpty());
    for (const QString& p : present) QCOMPARE(ReadAll(Rec(p.section('=', 0, 0))), p.section('=', 1).toUtf8());
  }

  void aSecondRunAtOnceLogsOneFailurePerItem() {
    for (int r = 3; r < 10; ++r) Check(r, false);
    Drop({"t1.wav", "t2.wav", "t3.wav"});
    {
      ts::ScopedPrompts prompts;
      prompts->modalAnswers.push_back(PressOk());
      Form1->Button3Click();
      QCOMPARE(LogLines(), QStringList{kAllWell});
    }
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    Form1->Button3Click();
    QCOMPARE(LogLines(), QStringList({Rec("t1.wav") + " -> " + Rec(kNames[0]) + " に失敗 (録音ファイルがありません)",
                                      Rec("t2.wav") + " -> " + Rec(kNames[1]) + " に失敗 (録音ファイルがありません)",
                                      Rec("t3.wav") + " -> " + Rec(kNames[2]) + " に失敗 (録音ファイルがありません)"}));
    QCOMPARE(Form1->StatusText(), kErrors);
    QCOMPARE(Files(), Sorted(kNames.mid(0, 3)));
  }

  // ---- encoding: both paths ------------------------------------------------------

  void bothEncoders_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<bool>("deleteSource");
    QTest::addColumn<QStringList>("outputs");
    // Row 1 was renamed by hand to Live.wav: the library path takes the
    // row's text, the codec path composes the name from the track.
    QTest::newRow("codec path, recordings kept") << 0 << false << QStringList{"歌手A - 夜空.mp3", "歌手B - 海へ.mp3"};
    QTest::newRow("codec path, recordings deleted") << 0 << true << QStringList{"歌手A - 夜空.mp3", "歌手B - 海へ.mp3"};
    QTest::newRow("library path, recordings kept") << 1 << false << QStringList{"歌手A - 夜空.mp3", "Live.mp3"};
    QTest::newRow("library path, recordings deleted") << 1 << true << QStringList{"歌手A - 夜空.mp3", "Live.mp3"};
  }
  void bothEncoders() {
    QFETCH(int, codec);
    QFETCH(bool, deleteSource);
    QFETCH(QStringList, outputs);
    UseEncoder(codec, deleteSource);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 1.0);
    QVERIFY(ts::test::RenameRow(1, "Live.wav"));
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    QVERIFY(prompts->Messages().isEmpty());
    QCOMPARE(LogLines(), QStringList{kAllWell});
    QCOMPARE(Form1->StatusText(), QStringLiteral("完了"));
    QCOMPARE(Files(), Sorted(deleteSource ? outputs : outputs + QStringList{"a.wav", "b.wav"}));
    for (const QString& out : outputs) {
      const ts::test::Rmp3File file = ts::test::ReadRmp3(ReadAll(Rec(out)).toStdString());
      QVERIFY2(file.wellFormed, file.problem.c_str());
      const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(file.data, ts::QStringToPath(tmp_.path()));
      QVERIFY2(decoded.ok, decoded.problem.c_str());
      QVERIFY2(decoded.seconds > 0.95 && decoded.seconds < 1.2, qPrintable(QString::number(decoded.seconds)));
    }
  }

  void theId3BoxWritesPlainMp3FilesWithTags_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<QString>("output");
    QTest::newRow("codec path") << 0 << QStringLiteral("歌手A - 夜空.mp3");
    QTest::newRow("library path") << 1 << QStringLiteral("Live.mp3");
  }
  void theId3BoxWritesPlainMp3FilesWithTags() {
    QFETCH(int, codec);
    QFETCH(QString, output);
    UseEncoder(codec, false);
    Form5->CheckBox3->setChecked(true);
    for (int r = 1; r < 10; ++r) Check(r, false);
    Drop({"a.wav"}, 0.5);
    QVERIFY(ts::test::RenameRow(0, "Live.wav"));
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    QVERIFY(prompts->Messages().isEmpty());
    QCOMPARE(LogLines(), QStringList{kAllWell});
    QCOMPARE(Files(), Sorted({output, "a.wav"}));
    QCOMPARE(ReadAll(Rec(output)).left(3), QByteArray("ID3"));
    auto tags = ts::test::ReadTagsWithMutagen(ts::QStringToPath(Rec(output)));
    QCOMPARE(QString::fromStdString(tags["error"]), QString());
    QCOMPARE(QString::fromStdString(tags["TIT2"]), QStringLiteral("夜空"));
    QCOMPARE(QString::fromStdString(tags["TPE1"]), QStringLiteral("歌手A"));
    QCOMPARE(QString::fromStdString(tags["TSSE"]), QStringLiteral("Kirivox Renamer v1.2 Preview Release"));
    // Exactly the recording's half second, as a player plays it.
    const ts::test::Decoded decoded =
        ts::test::DecodeFileWithMpg123(ts::QStringToPath(Rec(output)), ts::QStringToPath(tmp_.path()));
    QVERIFY2(decoded.ok, decoded.problem.c_str());
    ts::riff::WaveInfo recording;
    QCOMPARE(ts::riff::ReadWaveInfo(ts::QStringToPath(Rec("a.wav")), recording), ts::riff::WaveStatus::Ok);
    QCOMPARE(decoded.left.size(), std::size_t(recording.dataAvailable / recording.format.nBlockAlign));
  }

  void aCodecFailureIsLoggedAndKeepsTheRecording() {
    UseEncoder(0, true);
    Form5->CheckBox1->setChecked(false);  // no resampling
    for (int r = 1; r < 10; ++r) Check(r, false);
    Drop({"a.wav"}, 0.3, 48000);
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    // The box names the recording; the log line names it and says why.
    QCOMPARE(prompts->Messages(),
             QStringList{"サンプリングレートが入力と出力で異なるため変換できません\n(録音 " + Rec("a.wav") + ")"});
    QCOMPARE(LogLines(), QStringList{Rec(kNames[0]) + " のエンコードに失敗 (録音 " + Rec("a.wav") +
                                     ": サンプリングレートが入力と出力で異なるため変換できません (録音 48000 Hz、出力 44100 Hz))"});
    QCOMPARE(Form1->StatusText(), kErrors);
    QCOMPARE(Files(), QStringList{"a.wav"});
  }

  // A file that is no recording: the log names it (not the name it would
  // have had) and says what is wrong with it; on the library path, which
  // logs nothing, the message box does.
  void anEncodeFailureNamesTheRecordingAndWhy_data() {
    QTest::addColumn<int>("codec");
    QTest::newRow("codec path") << 0;
    QTest::newRow("library path") << 1;
  }
  void anEncodeFailureNamesTheRecordingAndWhy() {
    QFETCH(int, codec);
    UseEncoder(codec, true);
    for (int r = 2; r < 10; ++r) Check(r, false);
    QVERIFY(ts::test::WriteBytes(ts::QStringToPath(Rec("empty.wav")), ""));
    QVERIFY(ts::test::WriteBytes(ts::QStringToPath(Rec("text.wav")), "not a recording, only text"));
    Form1->HandleDroppedFiles({Rec("empty.wav"), Rec("text.wav")});
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    const QString empty = "空のファイルです (0 バイト)", text = "WAVE ファイルではありません";
    if (codec == 0) {
      QCOMPARE(LogLines(), QStringList({Rec(kNames[0]) + " のエンコードに失敗 (録音 " + Rec("empty.wav") + ": " + empty + ")",
                                        Rec(kNames[1]) + " のエンコードに失敗 (録音 " + Rec("text.wav") + ": " + text + ")"}));
      QVERIFY(prompts->Messages().isEmpty());
    } else {
      QCOMPARE(prompts->Messages(), QStringList({kCannotStart + "\n" + empty + "\n(録音 " + Rec("empty.wav") + ")",
                                                 kCannotStart + "\n" + text + "\n(録音 " + Rec("text.wav") + ")"}));
    }
    QCOMPARE(Form1->StatusText(), kErrors);
    QCOMPARE(Files(), QStringList({"empty.wav", "text.wav"}));
  }

  // ---- the MP3 library path -----------------------------------------------------

  void libraryEncodes_data() {
    QTest::addColumn<bool>("deleteSource");
    QTest::newRow("recordings kept") << false;
    QTest::newRow("recordings deleted after success") << true;
  }
  void libraryEncodes() {
    QFETCH(bool, deleteSource);
    UseLibrary(deleteSource);
    for (int r = 3; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav", "c.wav"}, 1.0);
    // A name typed into the row reaches the file, its extension replaced.
    QVERIFY(ts::test::RenameRow(1, "Live.wav"));
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    ts::test::StatusLog status;

    Form1->Button3Click();

    QVERIFY(prompts->Messages().isEmpty());
    QCOMPARE(LogLines(), QStringList{kAllWell});
    const QStringList mp3s = {"Live.mp3", "歌手A - 夜空.mp3", "歌手C - 風.mp3"};
    QCOMPARE(Files(), Sorted(deleteSource ? mp3s : mp3s + QStringList{"a.wav", "b.wav", "c.wav"}));
    const QStringList titles = {"夜空", "海へ", "風"}, performers = {"歌手A", "歌手B", "歌手C"};
    const QStringList outputs = {"歌手A - 夜空.mp3", "Live.mp3", "歌手C - 風.mp3"};
    for (int i = 0; i < 3; ++i) {
      const ts::test::Rmp3File file = ts::test::ReadRmp3(ReadAll(Rec(outputs[i])).toStdString());
      QVERIFY2(file.wellFormed, file.problem.c_str());
      QCOMPARE(file.info.size(), std::size_t(3));
      QCOMPARE(file.info[0], std::make_pair(std::string("INAM"), S(titles[i])));
      QCOMPARE(file.info[1], std::make_pair(std::string("IART"), S(performers[i])));
      QCOMPARE(file.info[2], std::make_pair(std::string("ISFT"), std::string("Kirivox Renamer v1.2 Preview Release")));
      const ts::test::Decoded decoded = ts::test::DecodeWithMpg123(file.data, ts::QStringToPath(tmp_.path()));
      QVERIFY2(decoded.ok, decoded.problem.c_str());
      QVERIFY(decoded.seconds > 0.99 && decoded.seconds < 1.2);
    }
    // One progress for the run, from its start to its whole; "完了" only
    // once the whole run is done, never after one song.
    QVERIFY(status.texts.size() >= 4);
    QCOMPARE(status.texts.front(), QStringLiteral("エンコード中（0/3 件、0%）"));
    QCOMPARE(status.texts.at(status.texts.size() - 2), QStringLiteral("エンコード中（3/3 件、100%）"));
    QCOMPARE(status.texts.last(), QStringLiteral("完了"));
    QCOMPARE(status.texts.count(QStringLiteral("完了")), 1);
    for (const QString& t : status.texts.mid(0, status.texts.size() - 1))
      QVERIFY2(IsRunProgress(t, 3), qPrintable(t));
  }

  void theBitRateComesFromTheOutputFormatsByteRate() {
    UseLibrary(false);
    for (int r = 1; r < 10; ++r) Check(r, false);
    Drop({"a.wav"}, 1.0);
    Form5->OutputFormat.wfx.nAvgBytesPerSec = 20000;  // 160 kbit/s
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    Form1->Button3Click();
    const std::string data = ts::test::ReadRmp3(ReadAll(Rec("歌手A - 夜空.mp3")).toStdString()).data;
    QVERIFY(data.size() > 4);
    // The first frame header's bit rate index: 1010 is 160 kbit/s for MPEG-1 Layer III.
    QCOMPARE((static_cast<unsigned char>(data[2]) >> 4), 0xA);
  }

  void controlsAreLockedWhileAnItemEncodesAndRestoredAfter() {
    UseLibrary(false);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 1.0);
    Form1->View().Button4->setEnabled(false);  // off already (a download under way): stays off
    const QString before = LockedControlStates();
    QStringList during, panels;
    QList<Qt::CursorShape> cursors;
    // Seen whenever the run's progress is shown.
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      if (!IsRunProgress(text, 2)) return;
      during << LockedControlStates();
      panels << (Form1->View().Panel1->isVisible() ? Form1->View().Panel1->text() : QString());
      cursors << Form1->cursor().shape();
    });
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();
    disconnect(c);

    QVERIFY(during.size() >= 2);
    during.removeDuplicates();
    QCOMPARE(during, QStringList({"00000000000000"}));
    // The panel names the first item not yet done.
    panels.removeDuplicates();
    QCOMPARE(panels, QStringList({Rec("") + kNames[0] + "を処理中", Rec("") + kNames[1] + "を処理中"}));
    QVERIFY(!cursors.contains(Qt::ArrowCursor));
    QCOMPARE(cursors.front(), Qt::WaitCursor);
    QCOMPARE(LockedControlStates(), before);
    QVERIFY(!Form1->View().Panel1->isVisible());
    QCOMPARE(Form1->cursor().shape(), Qt::ArrowCursor);
    Form1->View().Button4->setEnabled(true);
  }

  // The run relies on the track table not changing under it: a load asked
  // for while it encodes (another channel picked, a guide dropped) runs
  // once the run has ended, and the run names its files from the table it
  // started with.
  void aLoadAskedForDuringARunRunsAfterIt() {
    QVERIFY(WriteFile(ts::QStringToPath(guides_ + "/402.pdf"),
                      WriteGuidePdf(PagesFromHours({{S("1時"), {{S("別の歌"), S("別の人")}, {S("次"), S("人")}}}},
                                                   GuideLayout::Positional, 1, S("以上")))));
    UseLibrary(false);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 1.0);
    QStringList listDuringTheRun;
    // Asked for twice: as the run starts, and once the first item is done.
    QStringList asked;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      const QString done = text.section('/', 0, 0);
      if (!IsRunProgress(text, 2) || asked.contains(done) || done.endsWith('2')) return;
      asked << done;
      Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("402"));
      Form1->ComboBox1Change();
      listDuringTheRun << ts::test::ListTexts().value(0);
    });
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();
    disconnect(c);

    QCOMPARE(listDuringTheRun, QStringList({kNames[0], kNames[0]}));
    QCOMPARE(LogLines(), QStringList{kAllWell});
    QCOMPARE(Files(), Sorted({"a.wav", "b.wav", "歌手A - 夜空.mp3", "歌手B - 海へ.mp3"}));
    // The load asked for (twice) ran once, after the run.
    QCOMPARE(ts::test::ListTexts().value(0), QStringLiteral("別の人 - 別の歌.wav"));
    QCOMPARE(Form1->StatusText(), QStringLiteral("402チャンネルを読み込みました"));
    QCOMPARE(Form1->night().Busy(), ts::NightWork::None);
  }

  // While the run encodes, the night it runs on is the run's: a drop (a
  // guide above all), クリア, an hour change and the undo menu are refused by the night's one busy state, even where the window would
  // let them through; the menu item shows it off.
  void whileARunGoesTheNightRefusesWhatWouldChangeIt() {
    QVERIFY(WriteFile(ts::QStringToPath(guides_ + "/402.pdf"),
                      WriteGuidePdf(PagesFromHours({{S("1時"), {{S("別の歌"), S("別の人")}}}},
                                                   GuideLayout::Positional, 1, S("以上")))));
    UseLibrary(false);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 1.0);
    ts::test::WavSpec spec;
    QVERIFY(ts::test::WriteWav(ts::QStringToPath(Rec("late.wav")), spec));
    const QStringList rowsBefore = ts::test::ListTexts();
    struct During {
      QStringList rows;
      int hour = -2;
      int shownHour = -2;
      QString channel;
      bool undoMenu = true;
      bool busy = false;
      bool itemChecked = false;
      bool rowChecked = false;
    };
    std::optional<During> during;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      if (!IsRunProgress(text, 2) || during) return;
      during.emplace();
      Form1->HandleDroppedFiles({Rec("late.wav"), QDir::toNativeSeparators(guides_ + "/402.pdf")});
      Form1->HandleDroppedFiles({Rec("late.wav")});
      Form1->Button5Click();  // クリア
      Form1->View().ComboBox2->setCurrentIndex(1);
      Form1->ComboBox2Change();
      Form1->U1Click();
      Form1->View().CheckListBox1->item(0)->setCheckState(Qt::Unchecked);  // as a click on its box does
      during->itemChecked = Form1->View().CheckListBox1->item(0)->checkState() == Qt::Checked;
      during->rowChecked = Form1->night().Rows().Checked(0);
      during->rows = ts::test::ListTexts();
      during->hour = Form1->night().Hour();
      during->shownHour = Form1->View().ComboBox2->currentIndex();
      during->channel = Form1->View().ComboBox1->currentText();
      during->undoMenu = Form1->View().U1->isEnabled();
      during->busy = Form1->night().RunGoing();
    });
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();
    disconnect(c);

    QVERIFY(during);
    QVERIFY(during->busy);
    QCOMPARE(during->rows, rowsBefore);
    QCOMPARE(during->hour, 0);
    QCOMPARE(during->shownHour, 0);  // the hour list shows the night's hour, not the refused pick
    QCOMPARE(during->channel, QStringLiteral("401"));
    QVERIFY(!during->undoMenu);
    // The check mark is the night's: refused, the list shows it again.
    QVERIFY(during->rowChecked);
    QVERIFY(during->itemChecked);
    // Nothing but the log window was shown: no undo question, no message.
    QCOMPARE(prompts->shown.size(), std::size_t{1});
    QCOMPARE(prompts->shown.front().kind, QStringLiteral("modal"));
    QCOMPARE(LogLines(), QStringList{kAllWell});
    QCOMPARE(Files(), Sorted({"late.wav", "歌手A - 夜空.mp3", "歌手B - 海へ.mp3", "a.wav", "b.wav"}));
    QVERIFY(!Form1->night().RunGoing());
    QVERIFY(Form1->View().U1->isEnabled());  // the run just made can be undone
  }

  void anAbsentLibraryFailsEveryTrackAndKeepsTheRecordings() {
    UseLibrary(true);
    for (int r = 3; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav", "c.wav"}, 0.3);
    const std::string name = ts::TGogoTea::LibraryFileName();
    ts::TGogoTea::SetLibraryFileName("libno-such-mp3-library.so.0");
    Form1->View().GogoTea1->ReloadLibrary();
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());

    Form1->Button3Click();

    ts::TGogoTea::SetLibraryFileName(name);
    Form1->View().GogoTea1->ReloadLibrary();
    QStringList messages;
    for (const char* take : {"a.wav", "b.wav", "c.wav"})
      messages << kCannotStart + "\n" + QString::fromStdString(ts::codec::CodecResultMessage(ts::codec::kResultNoDriver)) +
                      "\n(録音 " + Rec(take) + ")";
    QCOMPARE(prompts->Messages(), messages);
    QCOMPARE(Files(), QStringList({"a.wav", "b.wav", "c.wav"}));
    QCOMPARE(LogLines(), QStringList());
    QCOMPARE(Form1->StatusText(), kErrors);
    QCOMPARE(Modals(prompts.prompts), QStringList{"エラーログ"});
  }

  void anErrorWhileEncodingKeepsTheRecordingAndWritesNothing() {
    UseLibrary(true);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 0.3);
    // A name into a folder that does not exist: the output cannot be written.
    QVERIFY(ts::test::RenameRow(0, "無い/x.wav"));
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    ts::test::StatusLog status;

    Form1->Button3Click();

    QCOMPARE(prompts->Messages(), QStringList{kEncodeError + "\nMP3 ファイルを書き込めません\n(録音 " + Rec("a.wav") + ")"});
    QCOMPARE(Files(), QStringList({"a.wav", kNames[1].chopped(4) + ".mp3"}));
    QCOMPARE(LogLines(), QStringList());
    QCOMPARE(Form1->StatusText(), kErrors);
    // The run's progress to its whole, then the verdict: no "完了" for the
    // item that did encode.
    QVERIFY(!status.texts.contains(QStringLiteral("完了")));
    QCOMPARE(status.texts.last(), kErrors);
    QCOMPARE(status.texts.at(status.texts.size() - 2), QStringLiteral("エンコード中（2/2 件、100%）"));
  }

  // One worker: a close that arrives while the window runs its events ends
  // the encode under way after its block.
  void closingTheWindowDuringACodecEncodeLeavesTheRecordingAndNoPartialFile() {
    UseEncoder(0, true);
    for (int r = 2; r < 10; ++r) Check(r, false);
    // Long enough that the run cannot end before a loaded machine lets the
    // window's thread take the close (2 s each once ran to the end under
    // the address sanitizer beside other tests).
    Drop({"a.wav", "b.wav"}, 20.0);
    ts::ScopedPrompts prompts;
    QStringList seen;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&seen](const QString& text) {
      seen << text;
      if (text == QStringLiteral("エンコード中（0/2 件、0%）")) QTimer::singleShot(0, Form1, [] { Form1->close(); });
    });

    Form1->Button3Click();
    disconnect(c);

    QVERIFY(!Form1->isVisible());
    QVERIFY(!seen.contains(QStringLiteral("エンコード中（2/2 件、100%）")));  // it did not run to the end
    QCOMPARE(Files(), QStringList({"a.wav", "b.wav"}));  // no MP3, no temporary file, nothing deleted
    QCOMPARE(Modals(prompts.prompts), QStringList());    // the program ends: no log window
    QVERIFY(prompts->Messages().isEmpty());
  }

  // Last: it ends the program's event loop, as closing the window does.
  void closingTheWindowDuringAnEncodeLeavesTheRecordingAndNoPartialFile() {
    UseLibrary(true);
    for (int r = 2; r < 10; ++r) Check(r, false);
    Drop({"a.wav", "b.wav"}, 20.0);
    ts::ScopedPrompts prompts;
    bool closed = false;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      if (IsRunProgress(text, 2) && !std::exchange(closed, true)) Form1->close();
    });
    bool runReturned = false;
    // The run starts from the program's own event loop, as a click does.
    QTimer::singleShot(0, [&] {
      Form1->Button3Click();
      runReturned = true;
    });
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(120000);

    qApp->exec();  // returns when the program ends
    disconnect(c);

    QVERIFY(safety.isActive());  // the close ended it, not the safety timer
    QVERIFY(runReturned);
    QVERIFY(!Form1->isVisible());
    QCOMPARE(Files(), QStringList({"a.wav", "b.wav"}));  // no MP3, no temporary file, nothing deleted
    QCOMPARE(Modals(prompts.prompts), QStringList());    // the program ends: no log window
    QVERIFY(prompts->Messages().isEmpty());
  }
};

QTEST_MAIN(ConversionWindowTest)
#include "conversion_window_test.moc"
