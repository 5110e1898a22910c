// 元に戻す as a user meets it: recordings renamed from the wrong hour, the
// run undone from the menu, the right hour picked and 変換 pressed again.
// The journals go to a temporary folder (XDG_STATE_HOME), never the user's.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform_qt/gogo_tea.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "platform/sjis.h"
#include "recordings/night.h"
#include "recordings/plain_run_encoder.h"
#include "recordings/run_journal.h"
#include "wav_writer.h"

using namespace ts::guidepdf;

namespace {

std::string S(const QString& utf8) { return ts::sjis::FromUtf8(utf8.toStdString()); }

// Two hours of three tracks.
std::vector<GuideHour> SixTracks() {
  return {{S("1時"), {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}}},
          {S("2時"), {{S("朝"), S("歌手D")}, {S("昼"), S("歌手E")}, {S("夕"), S("歌手F")}}}};
}
const QStringList kHour1 = {"歌手A - 夜空.wav", "歌手B - 海へ.wav", "歌手C - 風.wav",
                            "歌手D - 朝.wav",   "歌手E - 昼.wav",   "歌手F - 夕.wav"};
const QStringList kHour2 = {"歌手D - 朝.wav",   "歌手E - 昼.wav", "歌手F - 夕.wav",
                            "歌手A - 夜空.wav", "歌手B - 海へ.wav", "歌手C - 風.wav"};
const QStringList kTakes = {"rec001.wav", "rec002.wav", "rec003.wav", "rec004.wav", "rec005.wav", "rec006.wav"};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

// The scripted answers, with something done just before the question is
// answered (the user thinking it over).
class ScriptedWithAHook final : public ts::Prompts {
 public:
  ScriptedWithAHook() : previous_(ts::SetPrompts(this)) {}
  ~ScriptedWithAHook() override { ts::SetPrompts(previous_); }
  ScriptedWithAHook(const ScriptedWithAHook&) = delete;
  ScriptedWithAHook& operator=(const ScriptedWithAHook&) = delete;

  ts::ScriptedPrompts scripted;
  std::function<void()> beforeConfirm;

  void Message(const QString& text, const QString& caption, Icon icon) override {
    scripted.Message(text, caption, icon);
  }
  bool Confirm(const QString& text, const QString& caption) override {
    if (beforeConfirm) beforeConfirm();
    return scripted.Confirm(text, caption);
  }
  bool ConfirmAt(const QString& text, const QString& caption, QPoint topLeft) override {
    return scripted.ConfirmAt(text, caption, topLeft);
  }
  std::optional<QString> Input(const QString& caption, const QString& label, const QString& initial,
                               bool masked) override {
    return scripted.Input(caption, label, initial, masked);
  }
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override {
    return scripted.ChooseFolder(title, start);
  }
  int ShowModal(QWidget* dialog) override { return scripted.ShowModal(dialog); }

 private:
  ts::Prompts* previous_;
};

// The log window's answer: OK pressed; the lines it showed are kept.
std::function<int(QWidget*)> PressOk(QStringList* shown = nullptr) {
  return [shown](QWidget* dialog) {
    auto* log = qobject_cast<TForm3*>(dialog);
    if (!log) return int(QDialog::Rejected);
    if (shown) *shown = log->Lines();
    log->Button1->click();
    return log->result();
  };
}

}  // namespace

class UndoWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString rec_;
  QStringList asked_;  // the questions the last Undo asked, "caption: text"

  QString Rec(const QString& name) const { return rec_ + "/" + name; }
  QStringList Files() const { return QDir(rec_).entryList(QDir::Files, QDir::Name); }
  void ChooseHour(int index) {
    Form1->View().ComboBox2->setCurrentIndex(index);
    Form1->ComboBox2Change();
  }
  // Each take holds its own text, so a file's name tells where it went.
  void DropTakes() {
    QStringList paths;
    for (const QString& t : kTakes) {
      QFile f(Rec(t));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(t.toUtf8());
      paths << Rec(t);
    }
    Form1->HandleDroppedFiles(paths);
  }
  void Convert() {
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    Form1->View().Button3->click();
    QCOMPARE(Form1->StatusText(), QStringLiteral("完了"));
  }
  // 元に戻す, answering its question with yes (or no); the log's lines
  // (none when it was not shown).
  QStringList Undo(bool agree = true) {
    QStringList shown;
    ts::ScopedPrompts prompts;
    prompts->confirmAnswers.push_back(agree);
    prompts->modalAnswers.push_back(PressOk(&shown));
    Form1->View().U1->trigger();
    asked_.clear();
    for (const auto& s : prompts->shown)
      if (s.kind == QStringLiteral("confirm")) asked_ << s.caption + ": " + s.text;
    return shown;
  }
  // When the newest run began, as its journal says.
  static QString NewestRunStart() {
    const std::vector<ts::JournalRun> runs = ts::ListRuns(ts::RunsFolder());
    return runs.empty() ? QString() : QString::fromStdString(runs.front().startedText);
  }
  // The log's line for a recording renamed back.
  QStringList RenamedBack(const QStringList& from, const QStringList& to) const {
    QStringList lines;
    for (qsizetype i = 0; i < from.size(); ++i) lines << Rec(from[i]) + " -> " + Rec(to[i]);
    return lines;
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(tmp_.path() + "/state"));
    const QString guides = tmp_.path() + "/guides";
    QVERIFY(QDir().mkpath(guides));
    QVERIFY(WriteFile(ts::QStringToPath(guides + "/401.pdf"),
                      WriteGuidePdf(PagesFromHours(SixTracks(), GuideLayout::Positional, 1, S("以上")))));
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
    ts::test::UseGuideFolder(ts::QStringToPath(guides + "/"));
  }
  void cleanupTestCase() { ts::test::EndProgram(); }
  void init() {
    static int n = 0;
    rec_ = tmp_.path() + QStringLiteral("/録音 %1").arg(++n);
    QVERIFY(QDir().mkpath(rec_));
    Form1->View().CheckBox1->setChecked(false);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(ts::test::ListTexts(), kHour1);
  }

  void theMenuItemComesAfterTheOtherTwoAndIsOffWithNothingToUndo() {
    QCOMPARE(Form1->View().MainMenu1->actions(), (QList<QAction*>{Form1->View().O1, Form1->View().About1, Form1->View().U1}));
    QCOMPARE(Form1->View().U1->text(), QStringLiteral("元に戻す(&U)"));
    QVERIFY(!Form1->View().U1->isEnabled());
  }

  void renamedFromTheWrongHourUndoneThenConvertedFromTheRightOne() {
    ChooseHour(1);
    QCOMPARE(ts::test::ListTexts(), kHour2);
    DropTakes();
    Convert();
    QCOMPARE(Files(), Sorted(kHour2));
    QCOMPARE(ReadAll(Rec("歌手D - 朝.wav")), QByteArray("rec001.wav"));
    QVERIFY(Form1->View().U1->isEnabled());

    // The window asks first, naming the run, and lists every file it put back.
    const QString started = NewestRunStart();
    QVERIFY(!started.isEmpty());
    QCOMPARE(Undo(), RenamedBack(kHour2, kTakes) + QStringList{"元に戻しました (6 件)"});
    QCOMPARE(asked_, QStringList{"元に戻す: " + started +
                                 " の変換（ファイル 6 件）を元に戻しますか？\n\n名前を変えた録音 6 件を元の名前に戻します。"});
    QCOMPARE(Form1->StatusText(), QStringLiteral("元に戻しました"));
    QCOMPARE(Files(), kTakes);
    QVERIFY(!Form1->View().U1->isEnabled());  // nothing left to undo
    QCOMPARE(ts::test::ListTexts(), kHour2);  // the rows are as they were

    // The hour the recording really began: the same rows, the same
    // recordings, that hour's names.
    ChooseHour(0);
    QCOMPARE(ts::test::ListTexts(), kHour1);
    Convert();
    QCOMPARE(Files(), Sorted(kHour1));
    for (int i = 0; i < 6; ++i) QCOMPARE(ReadAll(Rec(kHour1[i])), kTakes[i].toUtf8());
    QVERIFY(Form1->View().U1->isEnabled());
    QCOMPARE(Undo(), RenamedBack(kHour1, kTakes) + QStringList{"元に戻しました (6 件)"});
  }

  void answeringNoLeavesEverythingAsItIs() {
    DropTakes();
    Convert();
    QCOMPARE(Files(), Sorted(kHour1));
    QCOMPARE(Undo(false), QStringList());  // no log shown
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(Files(), Sorted(kHour1));
    QCOMPARE(Form1->StatusText(), QStringLiteral("完了"));
    QVERIFY(Form1->View().U1->isEnabled());
    QCOMPARE(ts::ListRuns(ts::RunsFolder()).front().undone, false);
    // Asked again, yes: now it is undone.
    QCOMPARE(Undo(), RenamedBack(kHour1, kTakes) + QStringList{"元に戻しました (6 件)"});
    QCOMPARE(Files(), kTakes);
  }

  void anItemThatCannotBeUndoneIsNamedAndTheRestUndone() {
    DropTakes();
    Convert();
    QFile taken(Rec("rec002.wav"));  // a new recording took an old name meanwhile
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("a new take");
    taken.close();

    QStringList putBack = RenamedBack(kHour1, kTakes);
    putBack.removeAt(1);
    QCOMPARE(Undo(), putBack + QStringList({Rec("rec002.wav") + " は別のファイルが使っているため " + Rec(kHour1[1]) +
                                                " を戻せません",
                                            "元に戻せなかった項目があります (6 件中 1 件)"}));
    QCOMPARE(Form1->StatusText(), QStringLiteral("元に戻せなかった項目があります"));
    QCOMPARE(Files(), Sorted(kTakes + QStringList{kHour1[1]}));
    QCOMPARE(ReadAll(Rec("rec002.wav")), QByteArray("a new take"));
    QVERIFY(!Form1->View().U1->isEnabled());
  }

  // The user is asked about the window's run; before the answer another run
  // (titlesmith-cli's, here the night's own verbs as it drives them) renames
  // a recording of the same folder. Yes undoes the run asked about, and the
  // newer run is left for the next undo.
  void theUndoTakesTheRunAskedAboutNotOneThatCameMeanwhile() {
    DropTakes();
    Convert();
    QFile other(Rec("other.wav"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("another take");
    other.close();
    const QString started = NewestRunStart();

    QStringList shown;
    ScriptedWithAHook prompts;
    prompts.beforeConfirm = [&] {
      ts::Night night;
      QCOMPARE(night.LoadGuide(ts::QStringToPath(tmp_.path() + "/guides/401.pdf"), ts::NameRule{}).status,
               ts::GuideLoadResult::Status::Read);
      QCOMPARE(night.PlaceRecordings({ts::QStringToPath(Rec("other.wav"))}, ts::NameRule{}).count, 1);
      for (int r = 1; r < night.Rows().Count(); ++r) night.SetCheck(r, false);
      QVERIFY(night.EditRow(0, ts::QStringToPath(Rec("other.wav")), S("後の実行.wav")));
      ts::PlainRunEncoder encoder;
      ts::RunRequest request;
      request.runsFolder = ts::RunsFolder();
      request.runner = "titlesmith-cli";
      QVERIFY(night.Run(night.Plan(ts::RunSettings{}), ts::RunSettings{}, encoder, request).ok);
      QVERIFY(NewestRunStart() >= started);
    };
    prompts.scripted.confirmAnswers.push_back(true);
    prompts.scripted.modalAnswers.push_back(PressOk(&shown));
    Form1->View().U1->trigger();

    QCOMPARE(prompts.scripted.shown.front().kind, QStringLiteral("confirm"));
    QVERIFY(prompts.scripted.shown.front().text.startsWith(started + " の変換（ファイル 6 件）"));
    QCOMPARE(shown, RenamedBack(kHour1, kTakes) + QStringList{"元に戻しました (6 件)"});
    QCOMPARE(Files(), Sorted(kTakes + QStringList{"後の実行.wav"}));
    // The newer run is still there to undo.
    QVERIFY(Form1->View().U1->isEnabled());
    QCOMPARE(Undo(), QStringList({Rec("後の実行.wav") + " -> " + Rec("other.wav"), "元に戻しました (1 件)"}));
    QCOMPARE(Files(), Sorted(kTakes + QStringList{"other.wav"}));
  }

  void theMenuItemIsOffWhileARunEncodes() {
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(1);
    Form5->CheckBox2->setChecked(false);
    for (int r = 1; r < 6; ++r) Form1->View().CheckListBox1->item(r)->setCheckState(Qt::Unchecked);
    ts::test::WavSpec spec;
    spec.seconds = 1.0;
    QVERIFY(ts::test::WriteWav(ts::QStringToPath(Rec("a.wav")), spec));
    Form1->HandleDroppedFiles({Rec("a.wav")});
    QList<bool> during;
    // Seen each time the run's progress is shown.
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      if (text.startsWith(QStringLiteral("エンコード中"))) during << Form1->View().U1->isEnabled();
    });
    Convert();
    disconnect(c);
    QVERIFY(!during.isEmpty());
    QVERIFY(!during.contains(true));
    QVERIFY(Form1->View().U1->isEnabled());

    // The MP3 file goes; the recording was never touched.
    QCOMPARE(Files(), Sorted({"a.wav", "歌手A - 夜空.mp3"}));
    const QString started = NewestRunStart();
    QCOMPARE(Undo(), QStringList({Rec("歌手A - 夜空.mp3") + " を削除しました", "元に戻しました (1 件)"}));
    QCOMPARE(asked_, QStringList{"元に戻す: " + started +
                                 " の変換（ファイル 1 件）を元に戻しますか？\n\n書き出したMP3ファイル 1 件を削除します。"});
    QCOMPARE(Files(), QStringList{"a.wav"});
  }
};

QTEST_MAIN(UndoWindowTest)
#include "undo_window_test.moc"
