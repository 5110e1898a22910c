// Loads a 125-row, 13-hour guide of each page layout from memory in a loop and
// prints the loads per second, and the process's peak memory before and after
// the loop (it must not grow with the number of loads).
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "guide_pdf_writer.h"
#include "guide_reader/guide_load.h"
#include "platform/sjis.h"

namespace {

namespace g = ts::guidepdf;

// CPU time of this thread: the figure does not depend on what else runs on
// the machine at the same time.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string Guide(g::GuideLayout layout) {
  std::vector<g::GuideHour> hours;
  int row = 0;
  for (int h = 0; h < 13; ++h) {
    g::GuideHour hour{ts::sjis::FromUtf8(std::to_string(h + 4) + ":00～" + std::to_string(h + 5) + ":00 ヒットチャート"),
                      {}};
    int rows = h < 8 ? 10 : 9;  // 8 * 10 + 5 * 9 = 125
    for (int r = 0; r < rows; ++r, ++row)
      hour.rows.emplace_back(ts::sjis::FromUtf8("夏の扉をあけて No." + std::to_string(row)),
                             ts::sjis::FromUtf8("水野ひかり＆ザ・バンド " + std::to_string(row % 17)));
    hours.push_back(hour);
  }
  g::GuidePdfOptions o;
  o.layout = layout;
  o.iccProfile = true;
  return g::WriteGuidePdf(g::PagesFromHours(hours, layout, 3, ts::sjis::FromUtf8("※番組内容は変更になる場合があります")), o);
}

bool Run(const char* name, g::GuideLayout layout) {
  const std::string guide = Guide(layout);
  ts::TrackTable table;
  ts::GuideLoadResult r = ts::LoadGuideBytes(guide, table);
  if (r.status != ts::GuideLoadResult::Status::Read || !r.failures.empty() || table.TrackCount != 125 ||
      table.HourCount() != 13) {
    std::fprintf(stderr, "%s: the guide did not read as 125 tracks in 13 hours (%d tracks, %d hours)\n", name,
                 table.TrackCount, table.HourCount());
    return false;
  }
  for (int i = 0; i < 500; ++i) ts::LoadGuideBytes(guide, table);  // warm up
  const long rssBefore = MaxRssKb();

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  long loads = 0;
  double cpu = 0;
  do {
    for (int i = 0; i < 200; ++i) ts::LoadGuideBytes(guide, table);
    loads += 200;
    cpu = ThreadCpuSeconds() - cpuStart;
  } while (cpu < 3.0);
  const std::chrono::duration<double> wall = Clock::now() - start;

  std::printf("%s: %.0f loads/s (per CPU second; %.0f per wall-clock second; %ld loads of a %zu-byte guide; "
              "max RSS %ld kB before, %ld kB after)\n",
              name, static_cast<double>(loads) / cpu, static_cast<double>(loads) / wall.count(), loads,
              guide.size(), rssBefore, MaxRssKb());
  return true;
}

}  // namespace

int main() {
  bool ok = Run("positional", g::GuideLayout::Positional);
  ok = Run("array", g::GuideLayout::Array) && ok;
  return ok ? 0 : 1;
}
