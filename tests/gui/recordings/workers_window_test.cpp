// The convert button's run on several workers: the same night encoded with
// one worker and with four must end byte for byte alike (files, journal,
// log, messages, verdict) on both encoders and both file forms; the window
// keeps running its events and shows one progress for the whole run that
// never goes back and ends at the whole; a close during the run stops the
// workers and leaves every recording and no partial file, and what finished
// can still be undone.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform/sjis.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "recordings/conversion_run.h"
#include "recordings/run_journal.h"
#include "recordings/undo.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace ts::guidepdf;

namespace {

std::string S(const QString& utf8) { return ts::sjis::FromUtf8(utf8.toStdString()); }

// One hour of eight tracks; the last plays the one before again.
std::vector<GuideHour> EightTracks() {
  return {{S("1時"),
           {{S("夜空"), S("歌手A")}, {S("海へ"), S("歌手B")}, {S("風"), S("歌手C")}, {S("星"), S("歌手D")},
            {S("雨"), S("歌手E")}, {S("雪"), S("歌手F")}, {S("同じ歌"), S("同じ人")}, {S("同じ歌"), S("同じ人")}}}};
}

std::function<int(QWidget*)> PressOk() {
  return [](QWidget* dialog) {
    auto* log = qobject_cast<TForm3*>(dialog);
    if (!log) return int(QDialog::Rejected);
    log->Button1->click();
    return log->result();
  };
}

QStringList Modals(const ts::ScriptedPrompts& p) {
  QStringList out;
  for (const auto& s : p.shown)
    if (s.kind == "modal") out << s.caption;
  return out;
}

// Which of the controls a run locks are enabled, in one string.
QString LockedControlStates() {
  QString s;
  const ts::MainView& v = Form1->View();
  for (const QWidget* w : {static_cast<QWidget*>(v.Button1), static_cast<QWidget*>(v.Button2),
                           static_cast<QWidget*>(v.Button3), static_cast<QWidget*>(v.Button4),
                           static_cast<QWidget*>(v.Button5), static_cast<QWidget*>(v.Button6),
                           static_cast<QWidget*>(v.Button8), static_cast<QWidget*>(v.GroupBox1),
                           static_cast<QWidget*>(v.GroupBox2), static_cast<QWidget*>(v.CheckBox1),
                           static_cast<QWidget*>(v.Edit1), static_cast<QWidget*>(v.CheckListBox1)})
    s += w->isEnabled() ? '1' : '0';
  s += v.O1->isEnabled() ? '1' : '0';
  s += v.About1->isEnabled() ? '1' : '0';
  s += v.U1->isEnabled() ? '1' : '0';
  return s;
}

// "エンコード中（3/12 件、41%）" taken apart: items done, items, percent.
struct Progress {
  int done = -1, items = -1, percent = -1;
};
std::optional<Progress> ParseProgress(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^エンコード中（(\\d+)/(\\d+) 件、(\\d+)%）$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return Progress{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

// The newest journal of the runs folder, its actions one line each in an
// order of their own (workers note them interleaved), the folder's path
// replaced: what an undo would read, without the times.
QStringList JournalEntries(const QString& folder) {
  const std::vector<ts::JournalRun> runs = ts::ListRuns(ts::RunsFolder());
  if (runs.empty()) return {"no journal"};
  const ts::JournalRun& run = runs.front();
  QStringList out;
  auto path = [&](const fs::path& p) { return ts::PathToQString(p).replace(folder, "<folder>"); };
  for (const ts::JournalAction& a : run.actions) {
    out << QStringLiteral("item %1 kind %2 %3 -> %4 replaced %5 state %6 size %7")
               .arg(a.item)
               .arg(static_cast<int>(a.kind))
               .arg(path(a.file), path(a.to))
               .arg(a.replaced)
               .arg(static_cast<int>(a.state))
               .arg(a.stamp ? QString::number(a.stamp->size) : QStringLiteral("-"));
  }
  for (const fs::path& t : run.temporaries) out << "temporary " + path(t);
  out << QStringLiteral("ended %1 runner %2").arg(run.ended).arg(QString::fromStdString(run.runner));
  out.sort();
  return out;
}

// What one run left and said.
struct Outcome {
  QStringList files;
  QList<QByteArray> bytes;
  QStringList log;
  QStringList messages;
  QStringList modals;
  QString status;
  QStringList journal;
};

}  // namespace

class WorkersWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  QString guides_;
  QString rec_;  // the recordings' folder of the current run

  QStringList Files() const { return QDir(rec_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  // A new folder of takes (name, seconds; a negative length: bytes that are
  // no recording), dropped on the rows from the first on; the other rows
  // unchecked.
  void DropTakes(const QString& folder, const QList<QPair<QString, double>>& takes) {
    // The guide again: every row free.
    Form1->ComboBox1Change();
    rec_ = folder;
    QVERIFY(QDir().mkpath(rec_));
    QStringList paths;
    for (const auto& [name, seconds] : takes) {
      ts::test::WavSpec spec;
      spec.seconds = seconds;
      const std::string bytes = seconds < 0 ? std::string("not a recording") : ts::test::WavBytes(spec);
      QVERIFY(ts::test::WriteBytes(ts::QStringToPath(rec_ + "/" + name), bytes));
      paths << rec_ + "/" + name;
    }
    Form1->HandleDroppedFiles(paths);
    for (int r = 0; r < Form1->View().CheckListBox1->count(); ++r)
      Form1->View().CheckListBox1->item(r)->setCheckState(r < takes.size() ? Qt::Checked : Qt::Unchecked);
  }

  void UseEncoder(const QString& path, bool id3, bool deleteSource, int jobs) {
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(path == "library" ? 1 : 0);
    Form5->CheckBox2->setChecked(deleteSource);
    Form5->CheckBox3->setChecked(id3);
    Form5->SetJobs(jobs);
    QCOMPARE(Form5->Jobs(), jobs);
  }

  QString NewFolder(const QString& what) {
    static int n = 0;
    return tmp_.path() + QStringLiteral("/録音 %1 %2").arg(++n).arg(what);
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    guides_ = tmp_.path() + "/guides";
    QVERIFY(QDir().mkpath(guides_));
    QVERIFY(WriteFile(ts::QStringToPath(guides_ + "/401.pdf"),
                      WriteGuidePdf(PagesFromHours(EightTracks(), GuideLayout::Positional, 1, S("以上")))));
    QVERIFY(ts::test::StartProgramIn(tmp_.path()));
  }
  void cleanupTestCase() { ts::test::EndProgram(); }

  void init() {
    if (!Form1->isVisible()) {
      Form1->show();
      QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    Form1->View().CheckBox3->setChecked(true);
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form5->CheckBox1->setChecked(false);
    Form5->OutputFormat = ts::StartupOutputFormat();
    // Four workers whatever this machine has.
    Form5->ListJobs(4);
    ts::test::UseGuideFolder(ts::QStringToPath(guides_ + "/"));
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QCOMPARE(Form1->View().CheckListBox1->count(), 8);
    Form3->Clear();
  }

  // ---- the setting ---------------------------------------------------------

  void theDialogOffersAutoThenOneToTheCoresAndCancelPutsTheCountBack() {
    Form5->ListJobs(3);
    QCOMPARE(ts::test::ComboItems(Form5->ComboBox1), QStringList({"自動", "1", "2", "3"}));
    QCOMPARE(Form5->Label2->text(), QStringLiteral("同時に変換する数"));
    // "自動" is every core; a count is that many workers.
    Form5->SetJobs(0);
    QCOMPARE(ts::RunExecutor::WorkersFor(ts::EncodeSettingsOf(Form5).jobs), ts::MachineCores());
    Form5->SetJobs(2);
    QCOMPARE(ts::RunExecutor::WorkersFor(ts::EncodeSettingsOf(Form5).jobs), 2u);
    // A count above the cores listed (a settings file from a larger machine)
    // is the most listed; one below 0 is "自動".
    Form5->SetJobs(16);
    QCOMPARE(Form5->Jobs(), 3);
    Form5->SetJobs(-5);
    QCOMPARE(Form5->Jobs(), 0);

    Form5->SetJobs(2);
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([](QWidget*) {
      Form5->SetJobs(1);
      return int(QDialog::Rejected);
    });
    Form1->O1Click();
    QCOMPARE(Form5->Jobs(), 2);
    prompts->modalAnswers.push_back([](QWidget*) {
      Form5->SetJobs(3);
      return int(QDialog::Accepted);
    });
    Form1->O1Click();
    QCOMPARE(Form5->Jobs(), 3);
  }

  // ---- one worker and four give the same run ------------------------------

  void fourWorkersEndAsOneDoes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("id3");
    QTest::newRow("codec path, RIFF RMP3") << "acm" << false;
    QTest::newRow("codec path, MP3 with ID3") << "acm" << true;
    QTest::newRow("library path, RIFF RMP3") << "library" << false;
    QTest::newRow("library path, MP3 with ID3") << "library" << true;
  }
  void fourWorkersEndAsOneDoes() {
    QFETCH(QString, path);
    QFETCH(bool, id3);
    // Eight takes of different lengths: the third is no recording (it
    // fails), the eighth's song is the seventh's (refused); an old output is
    // replaced.
    const QList<QPair<QString, double>> takes = {{"t1.wav", 0.7}, {"t2.wav", 0.2}, {"t3.wav", -1}, {"t4.wav", 0.5},
                                                 {"t5.wav", 0.3}, {"t6.wav", 0.4}, {"t7.wav", 0.6}, {"t8.wav", 0.3}};
    Outcome runs[2];
    for (int i = 0; i < 2; ++i) {
      const int jobs = i == 0 ? 1 : 4;
      const QString folder = NewFolder(QStringLiteral("%1 jobs").arg(jobs));
      DropTakes(folder, takes);
      QVERIFY(ts::test::WriteBytes(ts::QStringToPath(folder + "/歌手A - 夜空.mp3"), "an old file"));
      UseEncoder(path, id3, true, jobs);
      Form3->Clear();
      ts::ScopedPrompts prompts;
      prompts->modalAnswers.push_back(PressOk());

      Form1->Button3Click();

      Outcome& o = runs[i];
      o.files = Files();
      for (const QString& f : o.files) {
        QFile file(folder + "/" + f);
        QVERIFY(file.open(QIODevice::ReadOnly));
        o.bytes << file.readAll();
      }
      o.log = Form3->Lines();
      o.log.replaceInStrings(folder, "<folder>");
      o.messages = prompts->Messages();
      o.messages.replaceInStrings(folder, "<folder>");
      o.modals = Modals(prompts.prompts);
      o.status = Form1->StatusText();
      o.journal = JournalEntries(folder);
    }
    const Outcome &one = runs[0], &four = runs[1];
    QCOMPARE(four.files, one.files);
    for (int f = 0; f < one.files.size(); ++f) QVERIFY2(four.bytes[f] == one.bytes[f], qPrintable(one.files[f]));
    QCOMPARE(four.log, one.log);
    QCOMPARE(four.messages, one.messages);
    QCOMPARE(four.modals, one.modals);
    QCOMPARE(four.status, one.status);
    QCOMPARE(four.journal, one.journal);
    // And the run did what it says: the six good takes encoded and deleted,
    // the broken one and the refused one kept, errors reported.
    QCOMPARE(one.status, QStringLiteral("エラーがありました"));
    QCOMPARE(one.files.filter(".wav"), QStringList({"t3.wav", "t8.wav"}));
    QCOMPARE(one.files.filter(".mp3").size(), 6);
    QVERIFY(!one.journal.isEmpty() && one.journal.last() != "no journal");
  }

  // ---- the window while the workers encode -------------------------------

  // One worker and one recording too: every run of the window is on the
  // workers, and the window waits on its events.
  void theWindowRunsItsEventsAndShowsOneProgressThatNeverGoesBack_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("count");
    QTest::newRow("codec path, four workers") << "acm" << 4 << 6;
    QTest::newRow("library path, four workers") << "library" << 4 << 6;
    QTest::newRow("codec path, one worker") << "acm" << 1 << 3;
    QTest::newRow("library path, one worker") << "library" << 1 << 3;
    QTest::newRow("codec path, one recording at 自動") << "acm" << 0 << 1;
    QTest::newRow("library path, one recording at 自動") << "library" << 0 << 1;
  }
  void theWindowRunsItsEventsAndShowsOneProgressThatNeverGoesBack() {
    QFETCH(QString, path);
    QFETCH(int, jobs);
    QFETCH(int, count);
    // Lengths that differ, so items end out of row order.
    const QList<QPair<QString, double>> takes = {{"a.wav", 10.0}, {"b.wav", 2.0}, {"c.wav", 6.0},
                                                 {"d.wav", 1.2},  {"e.wav", 8.0}, {"f.wav", 3.2}};
    DropTakes(NewFolder("progress"), takes.mid(0, count));
    UseEncoder(path, false, false, jobs);
    const QString before = LockedControlStates();
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back(PressOk());
    ts::test::StatusLog status;
    // A timer of the window's own keeps firing while the run lasts, and sees
    // the controls locked and the panel naming an item.
    int ticks = 0;
    QStringList locked, panels;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
      ++ticks;
      locked << LockedControlStates();
      panels << (Form1->View().Panel1->isVisible() ? Form1->View().Panel1->text() : QString());
    });
    tick.start(10);

    Form1->Button3Click();
    tick.stop();

    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    locked.removeDuplicates();
    QCOMPARE(locked, QStringList{QString(15, '0')});
    for (const QString& p : panels) QVERIFY2(p.startsWith(rec_ + "/") && p.endsWith("を処理中"), qPrintable(p));
    // As before the run (the undo item aside: a run to undo is there now).
    QCOMPARE(LockedControlStates().chopped(1), before.chopped(1));
    QVERIFY(!Form1->View().Panel1->isVisible());

    // Every progress text is of the run's form and none is behind the one
    // before; the last one is the whole, then the verdict.
    QList<Progress> seen;
    for (const QString& t : status.texts) {
      if (const auto p = ParseProgress(t)) {
        seen << *p;
      } else {
        QCOMPARE(t, QStringLiteral("完了"));  // only the verdict, never one item's own progress
      }
    }
    // (The library reports every 100 frames: one recording of 10 s gives a few.)
    QVERIFY2(seen.size() >= (count == 1 ? 4 : 8), qPrintable(status.texts.join('\n')));
    for (int i = 1; i < seen.size(); ++i) {
      QVERIFY2(seen[i].done >= seen[i - 1].done && seen[i].percent >= seen[i - 1].percent,
               qPrintable(status.texts.join('\n')));
      QCOMPARE(seen[i].items, count);
    }
    QCOMPARE(status.texts.at(status.texts.size() - 2), QStringLiteral("エンコード中（%1/%1 件、100%）").arg(count));
    QCOMPARE(status.texts.last(), QStringLiteral("完了"));
    // It showed the run between its ends, not just the start and the whole.
    QVERIFY(std::any_of(seen.begin(), seen.end(), [](const Progress& p) { return p.percent > 0 && p.percent < 100; }));
    QCOMPARE(Form3->Lines(), QStringList{"変換は全て正常に終了しました"});
    QCOMPARE(Files().filter(".mp3").size(), count);
  }

  // ---- a close during the run ---------------------------------------------

  void aCloseStopsEveryWorkerAndLeavesEveryRecordingAndNoPartialFile_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("codec path") << "acm";
    QTest::newRow("library path") << "library";
  }
  void aCloseStopsEveryWorkerAndLeavesEveryRecordingAndNoPartialFile() {
    QFETCH(QString, path);
    const QStringList takes = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav"};
    QList<QPair<QString, double>> long_;
    for (const QString& t : takes) long_ << qMakePair(t, 15.0);
    DropTakes(NewFolder("close"), long_);
    // Deleting the recordings after encoding is on: none may go.
    UseEncoder(path, false, true, 4);
    ts::ScopedPrompts prompts;
    QStringList seen;
    bool closing = false;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      seen << text;
      const auto p = ParseProgress(text);
      if (p && p->percent >= 1 && !std::exchange(closing, true))
        QTimer::singleShot(0, Form1, [] { Form1->close(); });
    });

    Form1->Button3Click();
    disconnect(c);

    QVERIFY(!Form1->isVisible());
    QVERIFY(!seen.contains(QStringLiteral("エンコード中（8/8 件、100%）")));  // it did not run to the end
    QCOMPARE(Modals(prompts.prompts), QStringList());    // the program ends: no log window
    QVERIFY(prompts->Messages().isEmpty());
    // On a loaded machine the first progress can come late, after an item
    // has ended whole: that item's MP3 stays and its recording went, as
    // asked. Every other take is there, and nothing else (no partial MP3,
    // no temporary file): what the journal notes as done is what is left.
    QStringList expected = takes;
    // This run's journal, if it kept one (a run that did nothing leaves
    // none): the newest that names a file of this folder.
    const std::vector<ts::JournalRun> runs = ts::ListRuns(ts::RunsFolder());
    const auto here = [this](const ts::JournalAction& a) { return ts::PathToQString(a.file.parent_path()) == rec_; };
    const auto run = std::find_if(runs.begin(), runs.end(), [&](const ts::JournalRun& r) {
      return std::any_of(r.actions.begin(), r.actions.end(), here);
    });
    for (const ts::JournalAction& a : run == runs.end() ? std::vector<ts::JournalAction>{} : run->actions) {
      QVERIFY(run->ended);
      if (a.state != ts::ActionState::Done) continue;
      const QString name = ts::PathToQString(a.file.filename());
      if (a.kind == ts::JournalActionKind::Mp3) {
        expected << name;
        QVERIFY(a.stamp && a.stamp->size == std::filesystem::file_size(a.file));  // whole, as the run left it
      } else if (a.kind == ts::JournalActionKind::Delete) {
        expected.removeAll(name);
      }
    }
    expected.sort();
    QStringList files = Files();
    files.sort();
    QCOMPARE(files, expected);
    QVERIFY(Files().filter(".wav").size() > takes.size() / 2);  // the close came while most were under way
  }

  void aCloseAfterSomeItemsKeepsWhatFinishedAndTheUndoTakesItBack() {
    QStringList takes;
    QList<QPair<QString, double>> lengths;
    // Two short takes first, then long ones that are still under way at the close.
    for (int i = 0; i < 8; ++i) {
      takes << QStringLiteral("t%1.wav").arg(i);
      lengths << qMakePair(takes.last(), i < 2 ? 0.3 : 20.0);
    }
    DropTakes(NewFolder("close later"), lengths);
    UseEncoder("acm", false, false, 4);
    ts::ScopedPrompts prompts;
    bool closing = false;
    auto c = connect(Form1->View().StatusBar1, &QStatusBar::messageChanged, this, [&](const QString& text) {
      const auto p = ParseProgress(text);
      if (p && p->done >= 2 && !std::exchange(closing, true)) QTimer::singleShot(0, Form1, [] { Form1->close(); });
    });

    Form1->Button3Click();
    disconnect(c);

    QVERIFY(!Form1->isVisible());
    // The two short takes' files are there, whole; nothing of the others.
    const QStringList mp3 = Files().filter(".mp3");
    QCOMPARE(mp3, QStringList({"歌手A - 夜空.mp3", "歌手B - 海へ.mp3"}));
    QCOMPARE(Files().filter(".wav"), takes);
    QCOMPARE(Files().size(), takes.size() + 2);
    // The journal knows them: the undo removes them and nothing else.
    const ts::UndoReport undo = ts::UndoNewestRun(ts::RunsFolder());
    QCOMPARE(static_cast<int>(undo.outcome), static_cast<int>(ts::UndoReport::Outcome::AllUndone));
    QCOMPARE(undo.items, 2);
    QCOMPARE(Files(), takes);
  }
};

QTEST_MAIN(WorkersWindowTest)
#include "workers_window_test.moc"
