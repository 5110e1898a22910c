// The bulk download's cost: 69 guides of 50 KB fetched one after the other
// from a server on 127.0.0.1 through the HTTP component, one Get after the
// other in a loop the way the download button fetches them, next to curl
// fetching the same 69 addresses one after the other in one run, into a new
// folder and into one that holds last week's guides. Prints the median of
// several rounds of each and ends with "ratio: R" (ours / curl's, the worse
// case).
// Exit status 1 when a fetched file is wrong or R is above 1.5.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform_qt/http.h"
#include "qt/http_server.h"

namespace {

constexpr int kGuideBytes = 50 * 1024;
constexpr int kRounds = 9;
constexpr double kLimit = 1.5;

QStringList Channels() {
  QStringList channels;
  for (int c = 401; c <= 475; ++c)
    if (c != 404 && c != 428 && c != 457 && c != 461 && c != 471 && c != 472) channels << QString::number(c);
  return channels;
}

QByteArray GuideOf(const QString& channel) {
  QByteArray data = "%PDF-1.3 channel " + channel.toUtf8() + "\n";
  while (data.size() < kGuideBytes) data += QByteArray::number(data.size() * 7919 % 100003) + ' ';
  return data.left(kGuideBytes);
}

bool Verify(const QString& folder, const QStringList& channels) {
  for (const QString& c : channels) {
    QFile f(QDir(folder).filePath(c + ".pdf"));
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != GuideOf(c)) {
      std::fprintf(stderr, "wrong or missing: %s/%s.pdf\n", qPrintable(folder), qPrintable(c));
      return false;
    }
  }
  return true;
}

// One round through the component: one Get after the other, each after the
// previous one has returned, as the bulk download does.
double OursOnce(ts::test::LoopbackHttpServer& server, const QStringList& channels, const QString& folder,
                bool& ok) {
  ts::HttpClient http;
  qsizetype fetched = 0;
  QElapsedTimer clock;
  clock.start();
  for (const QString& c : channels) {
    http.Body = QDir(folder).filePath(c + ".pdf");
    if (http.Get(server.Url("/weekly/proglist/" + c + ".pdf")) != ts::HttpOutcome::Success) break;
    ++fetched;
  }
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  ok = fetched == channels.size() && Verify(folder, channels);
  return ms;
}

// One round with curl: one run fetching the addresses one after the other.
// The server lives on this thread, so the wait handles events.
double CurlOnce(ts::test::LoopbackHttpServer& server, const QStringList& channels, const QString& folder,
                bool& ok) {
  QStringList args{"-sS", "--fail"};
  for (const QString& c : channels)
    args << "-o" << QDir(folder).filePath(c + ".pdf") << server.Url("/weekly/proglist/" + c + ".pdf");
  QProcess curl;
  QEventLoop wait;
  QObject::connect(&curl, &QProcess::finished, &wait, &QEventLoop::quit);
  QObject::connect(&curl, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  curl.start("curl", args);
  wait.exec();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  ok = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 && Verify(folder, channels);
  if (!ok) std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (QStandardPaths::findExecutable("curl").isEmpty()) {
    std::fprintf(stderr, "curl is not installed\n");
    return 1;
  }
  const QStringList channels = Channels();
  ts::test::LoopbackHttpServer server;
  server.SetLifetime(std::chrono::minutes(10));
  for (const QString& c : channels) server.ServeOk("/weekly/proglist/" + c + ".pdf", GuideOf(c));

  // Two cases: a new, empty guide folder, and a folder that still holds
  // last week's guides, which every fetch replaces.
  struct Case {
    const char* name;
    bool filled;
    std::vector<double> ours, theirs;
  } cases[] = {{"new folder", false, {}, {}}, {"replacing last week's guides", true, {}, {}}};
  bool allOk = true;
  for (int round = 0; round < kRounds; ++round) {
    for (Case& c : cases) {
      // Alternate who goes first so that neither always meets a warm or a
      // cold machine.
      for (int turn = 0; turn < 2; ++turn) {
        QTemporaryDir folder;
        if (c.filled)
          for (const QString& ch : channels) {
            QFile old(QDir(folder.path()).filePath(ch + ".pdf"));
            if (old.open(QIODevice::WriteOnly)) old.write(QByteArray(kGuideBytes, 'o'));
          }
        bool ok = false;
        if ((round + turn) % 2 == 0) c.ours.push_back(OursOnce(server, channels, folder.path(), ok));
        else c.theirs.push_back(CurlOnce(server, channels, folder.path(), ok));
        allOk = allOk && ok;
      }
    }
  }
  std::printf("guides: %lld x %d bytes from 127.0.0.1, one after the other; median of %d rounds\n",
              static_cast<long long>(channels.size()), kGuideBytes, kRounds);
  double ratio = 0;
  for (const Case& c : cases) {
    const double r = Median(c.ours) / Median(c.theirs);
    std::printf("%-30s component %7.1f ms   curl %7.1f ms   ours/curl %.2f\n", c.name, Median(c.ours),
                Median(c.theirs), r);
    ratio = std::max(ratio, r);
  }
  // The ratio reported is the worse of the two cases.
  std::printf("ratio: %.2f\n", ratio);
  if (!allOk) std::printf("some fetched files were wrong\n");
  return allOk && ratio <= kLimit ? 0 : 1;
}
