// The encoder component as the main window uses it, without the window.
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mp3_check.h"
#include "platform_qt/gogo_tea.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using ts::TGogoTea;

namespace {

using ts::test::ReadBytes;

// Directory iteration has no defined order, so the names are sorted to compare against a fixed
// list. Subfolders count as entries too, so a leftover of either kind shows up in a test's
// comparison.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A block is the four-character id, the text and a closing NUL, and the size counts that NUL:
// "IART" with "Perf" gives 4 + 4 + 1 = 9 bytes.
void AddInfo(TGogoTea& g, const std::string& id, const std::string& text) {
  const std::string block = id + text + '\0';
  g.AddRiffInfo(static_cast<int>(block.size()), block.data());
}

// Everything the component reported, with what the handler saw.
struct Events {
  QStringList seen;  // "progress now/all", "error code", "finish aborted"
  // The three flags start true and are only ever and-ed, so one bad report leaves its flag false
  // for good. They also stay true when nothing was reported, so a test has to check seen as well.
  bool allOnGuiThread = true;
  bool encodingDuringProgress = true;
  bool idleAtErrorAndFinish = true;
  // The now and all of each progress report, in order; seen gets only the word "progress" for
  // them.
  std::vector<std::pair<int, int>> progress;

  // The handlers keep the addresses of this object and of g, so the Events must stay where it is
  // until g has sent its last report. Connected without a receiver object, they run directly in
  // whichever thread emits, which is what makes the thread check in Note meaningful.
  void Watch(TGogoTea& g) {
    QObject::connect(&g, &TGogoTea::OnProgress, [this, &g](QObject* sender, int now, int all) {
      Note(&g, sender);
      encodingDuringProgress = encodingDuringProgress && g.IsEncoding();
      progress.emplace_back(now, all);
      seen << QStringLiteral("progress");
    });
    QObject::connect(&g, &TGogoTea::OnError, [this, &g](QObject* sender, int code) {
      Note(&g, sender);
      idleAtErrorAndFinish = idleAtErrorAndFinish && !g.IsEncoding();
      seen << QStringLiteral("error %1").arg(code);
    });
    QObject::connect(&g, &TGogoTea::OnFinish, [this, &g](QObject* sender, bool aborted) {
      Note(&g, sender);
      idleAtErrorAndFinish = idleAtErrorAndFinish && !g.IsEncoding();
      seen << QStringLiteral("finish %1").arg(aborted);
    });
  }
  // A report emitted from a worker thread would run here in that thread and clear the flag for the
  // rest of the test.
  void Note(TGogoTea* g, QObject* sender) {
    allOnGuiThread = allOnGuiThread && QThread::currentThread() == g->thread() && sender == g;
  }
};

// Runs an event loop until OnFinish or for 60 seconds at most, so a hung encode fails the caller's
// checks instead of blocking the test run. It returns normally in both cases, so the caller must
// check the result.
void WaitForFinish(TGogoTea& g) {
  QEventLoop loop;
  QObject::connect(&g, &TGogoTea::OnFinish, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  // If the encode is already over, no further OnFinish would end the loop and it would sit out the
  // whole minute.
  if (g.IsEncoding()) loop.exec();
}

}  // namespace

class GogoTeaTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  fs::path dir_;

  // Sets what an encode needs apart from the info items. It can be called again on the same
  // component after a refused start, but not during an encode, when the setters throw.
  void Prepare(TGogoTea& g, const fs::path& source, const fs::path& destination) {
    g.SetSourceFile(source);
    g.SetDestinationFile(destination);
    g.SetBitRate(128);
    g.SetEncodeFormat(TGogoTea::_FORMAT_OF_RIFF_RMP);
    g.SetPriority(TGogoTea::tpIdle);
  }

 private slots:
  void init() {
    // A folder named after the running test function, so that Files sees nothing another test
    // wrote.
    dir_ = fs::path(tmp_.path().toStdString()) / QTest::currentTestFunction();
    fs::create_directories(dir_);
  }

  void aNormalEncodeReportsOnTheGuiThreadAndFinishes() {
    ts::test::WavSpec spec;
    spec.channels = 1;
    // The length matters: the exact list of four progress reports below depends on it.
    spec.seconds = 6.0;
    QVERIFY(ts::test::WriteWav(dir_ / "rec.wav", spec));
    TGogoTea g;
    QVERIFY(g.LibraryLoaded());
    Prepare(g, dir_ / "rec.wav", dir_ / "out.mp3");
    AddInfo(g, "IART", "Perf");  // the order added is the order written
    AddInfo(g, "INAM", "Title");
    Events events;
    events.Watch(g);

    g.StartEncode();
    // StartEncode returns with the encode still going; the outcome arrives through the signals.
    QVERIFY(g.IsEncoding());
    WaitForFinish(g);

    QVERIFY(!g.IsEncoding());
    // The bool is formatted as a number, so "finish 0" is a finish that was not aborted.
    QCOMPARE(events.seen, QStringList({"progress", "progress", "progress", "progress", "finish 0"}));
    QVERIFY(events.allOnGuiThread);
    QVERIFY(events.encodingDuringProgress);
    QVERIFY(events.idleAtErrorAndFinish);
    const int all = events.progress.front().second;
    QCOMPARE(events.progress.front().first, 0);
    QCOMPARE(events.progress.back(), std::make_pair(all, all));
    // Between the first report at 0 and the last at the total, the two middle ones must have
    // passed 100 and 200.
    QVERIFY(events.progress[1].first >= 100 && events.progress[2].first >= 200);
    const ts::test::Rmp3File file = ts::test::ReadRmp3(ReadBytes(dir_ / "out.mp3"));
    QVERIFY2(file.wellFormed, file.problem.c_str());
    QCOMPARE(file.info, (std::vector<std::pair<std::string, std::string>>{{"IART", "Perf"}, {"INAM", "Title"}}));

    // The items went with that encode: the next one has none.
    g.SetDestinationFile(dir_ / "second.mp3");
    // Source, bit rate and format are still those from Prepare; only the destination has changed.
    g.StartEncode();
    WaitForFinish(g);
    const ts::test::Rmp3File second = ts::test::ReadRmp3(ReadBytes(dir_ / "second.mp3"));
    QVERIFY2(second.wellFormed, second.problem.c_str());
    QVERIFY(second.info.empty());
  }

  void anErrorIsReportedThenAnAbortedFinish() {
    ts::test::WavSpec spec;
    spec.seconds = 0.3;
    QVERIFY(ts::test::WriteWav(dir_ / "rec.wav", spec));
    TGogoTea g;
    // The missing folder does not make StartEncode throw. It is reported as an error event, while
    // a missing recording is refused at the start.
    Prepare(g, dir_ / "rec.wav", dir_ / "no folder" / "out.mp3");
    Events events;
    events.Watch(g);
    g.StartEncode();
    WaitForFinish(g);
    QCOMPARE(events.seen, QStringList({"error 3", "finish 1"}));
    QVERIFY(events.idleAtErrorAndFinish);
    // Neither an output nor the missing folder itself has been created.
    QCOMPARE(Files(dir_), std::vector<std::string>{"rec.wav"});
  }

  void changesWhileEncodingAndEmptyItemsThrow() {
    ts::test::WavSpec spec;
    spec.seconds = 3.0;
    QVERIFY(ts::test::WriteWav(dir_ / "rec.wav", spec));
    TGogoTea g;
    // A size of zero or less is refused even when nothing is being encoded.
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.AddRiffInfo(0, "INAM"));
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.AddRiffInfo(-1, "INAM"));
    Prepare(g, dir_ / "rec.wav", dir_ / "out.mp3");
    g.StartEncode();
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.SetSourceFile(dir_ / "other.wav"));
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.SetDestinationFile(dir_ / "other.mp3"));
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.SetBitRate(160));
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.SetEncodeFormat(TGogoTea::_FORMAT_OF_MP3));
    // Nine is the right size for these eight characters and their NUL, so it is the running encode
    // that refuses the block, not its length.
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.AddRiffInfo(9, "INAMabcd"));
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.StartEncode());
    // A refused setter leaves the old value, and the encode goes on to its own output.
    QCOMPARE(g.SourceFile(), dir_ / "rec.wav");
    WaitForFinish(g);
    QVERIFY(fs::exists(dir_ / "out.mp3"));
  }

  void startRefusesAMissingLibraryOrARecordingItCannotTake() {
    ts::test::WavSpec spec;
    spec.seconds = 0.3;
    QVERIFY(ts::test::WriteWav(dir_ / "rec.wav", spec));
    const std::string name = TGogoTea::LibraryFileName();
    // The library name is static, shared by every component. It is put back as soon as absent is
    // built, so that g below and later tests get the real library, while absent stays without one.
    TGogoTea::SetLibraryFileName("libno-such-mp3-library.so.0");
    TGogoTea absent;
    TGogoTea::SetLibraryFileName(name);
    QVERIFY(!absent.LibraryLoaded());
    Prepare(absent, dir_ / "rec.wav", dir_ / "out.mp3");
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, absent.StartEncode());
    QVERIFY(!absent.IsEncoding());

    TGogoTea g;
    Prepare(g, dir_ / "missing.wav", dir_ / "out.mp3");
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.StartEncode());
    Prepare(g, dir_ / "rec.wav", dir_ / "out.mp3");
    // The recording is valid this time, which leaves the bit rate of 0 as the reason for the
    // refusal.
    g.SetBitRate(0);
    QVERIFY_THROWS_EXCEPTION(ts::GogoTeaError, g.StartEncode());
    QVERIFY(!g.IsEncoding());
    // None of the refused starts has left an out.mp3 behind.
    QCOMPARE(Files(dir_), std::vector<std::string>{"rec.wav"});
  }

  void aComponentDestroyedWhileEncodingLeavesNothing() {
    ts::test::WavSpec spec;
    spec.seconds = 20.0;
    QVERIFY(ts::test::WriteWav(dir_ / "rec.wav", spec));
    auto* g = new TGogoTea;
    Prepare(*g, dir_ / "rec.wav", dir_ / "out.mp3");
    g->StartEncode();
    delete g;  // the program ends
    // Gives anything still queued for the deleted component the chance to run before the folder is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(Files(dir_), std::vector<std::string>{"rec.wav"});
  }
};

QTEST_MAIN(GogoTeaTest)
#include "gogo_tea_test.moc"
