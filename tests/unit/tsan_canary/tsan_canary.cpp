// tsan_canary KIND: a data race on purpose, for make test-tsan to catch.
//   std_thread  two std::jthreads add to one plain int
//   qthread     a QThread::create worker and its maker add to one plain int
//   qt_queued   a worker posts a queued signal and then writes what the
//               receiver reads in its slot (written after the hand-over,
//               so nothing orders the two)
//   qt_shared   two std::jthreads append to one QString and copy it (every
//               access made inside Qt's library, for our threads)
// Exits 0 either way: the test looks for ThreadSanitizer's report.
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int counter = 0;  // deliberately unguarded

void AddMany() {
  for (int i = 0; i < 100000; ++i) counter = counter + 1;
}

// Deliberately unguarded. Its room is reserved before the threads start, so
// the appends never move it: the race stays in the bytes and the length.
QString shared;

// Each thread appends and then copies the whole text, so whichever runs
// second reads what the other wrote, inside Qt's library (its memcpy).
void AppendAndCopy() {
  const QString piece = QStringLiteral("sixteen letters.");
  for (int i = 0; i < 10; ++i) {
    shared.append(piece);
    static_cast<void>(QString(shared.constData(), shared.size()));
  }
}

class Receiver : public QObject {
  Q_OBJECT
 public:
  int seen = 0;
 signals:
  void Posted();
};

}  // namespace

int main(int argc, char** argv) {
  const char* kind = argc > 1 ? argv[1] : "";
  if (std::strcmp(kind, "std_thread") == 0) {
    std::jthread a(AddMany), b(AddMany);
  } else if (std::strcmp(kind, "qthread") == 0) {
    QThread* worker = QThread::create(AddMany);
    worker->start();
    AddMany();
    worker->wait();
    delete worker;
  } else if (std::strcmp(kind, "qt_queued") == 0) {
    QCoreApplication app(argc, argv);
    Receiver receiver;
    QObject::connect(&receiver, &Receiver::Posted, &receiver, [&] {
      receiver.seen = counter;
      app.quit();
    }, Qt::QueuedConnection);
    std::jthread worker([&] {
      emit receiver.Posted();
      AddMany();
    });
    app.exec();
  } else if (std::strcmp(kind, "qt_shared") == 0) {
    shared.reserve(4096);
    std::jthread a(AppendAndCopy), b(AppendAndCopy);
  } else {
    std::fprintf(stderr, "tsan_canary: std_thread, qthread, qt_queued or qt_shared\n");
    return 2;
  }
  std::printf("counter %d, text of %lld\n", counter, static_cast<long long>(shared.size()));
  return 0;
}

#include "tsan_canary.moc"
