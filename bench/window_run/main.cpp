// The window's run against titlesmith-cli run on the same files, measured
// (music-like recordings: tones and noise), on both encoder paths:
//   one worker:    six recordings of 20 s, 同時に変換する数 1 against --jobs 1
//   one recording: one of 300 s, 同時に変換する数 自動 against run without --jobs
//   the night:     six recordings of 20 s, 自動 against --jobs 2
// Each run starts from fresh copies of the recordings; each figure is the
// best wall time of its rounds, the two kinds taken in turn so that they see
// the same machine. Prints, per case and path:
//   window / cli ratio (CASE, PATH): R      wanted at most 1.1
// and the load average beside the figures: taken under load they are rough.
//
// Usage: window_run_bench [ROUNDS] (2 unless given). Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/errlog.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "gui/encoding/option.h"
#include "guide_pdf_writer.h"
#include "main_form_texts.h"
#include "platform_qt/prompts.h"
#include "platform_qt/qt_text.h"
#include "run_command.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 12;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One case: the recordings, the window's 同時に変換する数 and the command
// line's --jobs (0: not given).
struct Case {
  const char* name;
  std::vector<fs::path> originals;
  int windowJobs;
  int cliJobs;
};

struct Bench {
  fs::path dir;
  fs::path guide;
  int round = 0;

  // Fresh copies of the recordings in a folder of their own.
  std::vector<fs::path> Copies(const std::vector<fs::path>& originals, const std::string& what) {
    const fs::path folder = dir / (what + "-" + std::to_string(++round));
    fs::create_directories(folder);
    std::vector<fs::path> out;
    for (const fs::path& o : originals) {
      out.push_back(folder / o.filename());
      fs::copy_file(o, out.back());
    }
    return out;
  }

  double Window(const std::vector<fs::path>& originals, bool library, int jobs) {
    const std::vector<fs::path> takes = Copies(originals, "window");
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QStringList paths;
    for (const fs::path& t : takes) paths << ts::PathToQString(t);
    Form1->HandleDroppedFiles(paths);
    // Rows without a recording take no part, as on the command line.
    QListWidget* list = Form1->View().CheckListBox1;
    for (int r = static_cast<int>(takes.size()); r < list->count(); ++r) list->item(r)->setCheckState(Qt::Unchecked);
    Form1->View().CheckBox1->setChecked(true);
    Form5->RadioGroup1->SetItemIndex(library ? 1 : 0);
    Form5->SetJobs(jobs);
    ts::ScopedPrompts prompts;
    prompts->modalAnswers.push_back([](QWidget*) { return int(QDialog::Accepted); });
    const double s = Seconds([] { Form1->Button3Click(); });
    if (Form1->StatusText() != QStringLiteral("完了")) {
      std::fprintf(stderr, "the window's run failed: %s\n", qPrintable(Form3->Lines().join('\n')));
      std::exit(2);
    }
    return s;
  }

  double Cli(const std::vector<fs::path>& originals, bool library, int jobs) {
    const std::vector<fs::path> takes = Copies(originals, "cli");
    std::vector<std::string> args = {"run", guide.string(), "--hour", "1", "--encode", library ? "library" : "acm"};
    if (jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
    for (const fs::path& t : takes) args.push_back(t.string());
    ts::test::CommandResult r;
    const double s = Seconds([&] { r = ts::test::RunProgram(TITLESMITH_CLI, args); });
    if (r.exitCode != 0) {
      std::fprintf(stderr, "titlesmith-cli run failed (%d): %s\n", r.exitCode, r.err.c_str());
      std::exit(2);
    }
    return s;
  }
};

// Writes count recordings of seconds each into a folder of their own.
std::vector<fs::path> Recordings(const fs::path& folder, int count, int seconds) {
  fs::create_directories(folder);
  std::vector<fs::path> out;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "take%02d.wav", i);
    out.push_back(folder / name);
    ts::test::WriteMusicWav(out.back(), seconds, static_cast<unsigned>(i));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 2;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  QTemporaryDir tmp;
  if (!tmp.isValid()) return 2;
  // The runs' journals and the settings file stay in the scratch folder.
  setenv("XDG_STATE_HOME", (tmp.path() + "/state").toLocal8Bit().constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  Bench b;
  b.dir = ts::QStringToPath(tmp.path());
  fs::create_directories(b.dir / "guides");
  std::vector<ts::guidepdf::GuideHour> hours(1);
  hours[0].heading = "1";
  for (int i = 1; i <= kTracks; ++i) hours[0].rows.emplace_back("Title " + std::to_string(i), "Performer");
  b.guide = b.dir / "guides" / "401.pdf";
  ts::guidepdf::WriteFile(b.guide, ts::guidepdf::WriteGuidePdf(ts::guidepdf::PagesFromHours(
                                       hours, ts::guidepdf::GuideLayout::Positional, 1, "end")));
  const std::vector<fs::path> six = Recordings(b.dir / "six", 6, 20);
  const std::vector<fs::path> one = Recordings(b.dir / "one", 1, 300);
  const std::vector<Case> cases = {{"one worker, 6 x 20 s", six, 1, 1},
                                   {"one 300 s recording at 自動", one, 0, 0},
                                   {"6 x 20 s at 自動", six, 0, 2}};

  if (!ts::test::StartProgramIn(tmp.path())) return 2;
  ts::test::UseGuideFolder(b.dir / "guides" / "");
  const int cores = static_cast<int>(ts::MachineCores());
  Form5->ListJobs(static_cast<unsigned>(cores));
  std::printf("%d cores, best of %d rounds\n", cores, rounds);

  for (const Case& c : cases) {
    for (const bool library : {false, true}) {
      const char* path = library ? "library" : "codec";
      double window = 1e300, cli = 1e300;
      for (int r = 0; r < rounds; ++r) {
        window = std::min(window, b.Window(c.originals, library, c.windowJobs));
        cli = std::min(cli, b.Cli(c.originals, library, c.cliJobs));
      }
      double load[1] = {0};
      getloadavg(load, 1);
      const std::string jobs = c.cliJobs > 0 ? "--jobs " + std::to_string(c.cliJobs) : std::string("(no --jobs)");
      std::printf("%s, %s path: window %.2f s, cli %s %.2f s (load average %.2f)\n", c.name, path, window,
                  jobs.c_str(), cli, load[0]);
      std::printf("window / cli ratio (%s, %s): %.3f\n", c.name, path, window / cli);
      std::fflush(stdout);
    }
  }
  ts::test::EndProgram();
  return 0;
}
