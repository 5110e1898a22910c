// The window's run on the cores, measured: twelve recordings of 60 s
// (music-like: tones and noise) encoded by the convert button with
// 同時に変換する数 at the machine's cores, by `titlesmith-cli run --jobs N` on
// the same files, and by the button with one worker, on both encoder paths.
// Each run starts from fresh copies of the recordings; each figure is the
// best wall time of its rounds, the three kinds taken in turn so that they
// see the same machine. Prints, per path:
//   window / cli ratio (PATH): R        wanted at most 1.1
//   window N / window 1 ratio (PATH): R wanted at most 0.6 on two cores
// and the load average beside the figures: taken under load they are wrong.
//
// Usage: window_run_bench [ROUNDS] [--seconds S] (ROUNDS 2 unless given; S is
// each recording's length, 60 unless given). Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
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

constexpr int kTakes = 12;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Bench {
  fs::path dir;
  fs::path guide;
  std::vector<fs::path> originals;
  int round = 0;

  // Fresh copies of the recordings in a folder of their own.
  std::vector<fs::path> Copies(const std::string& what) {
    const fs::path folder = dir / (what + "-" + std::to_string(++round));
    fs::create_directories(folder);
    std::vector<fs::path> out;
    for (const fs::path& o : originals) {
      out.push_back(folder / o.filename());
      fs::copy_file(o, out.back());
    }
    return out;
  }

  double Window(bool library, int jobs) {
    const std::vector<fs::path> takes = Copies(std::string("window") + std::to_string(jobs));
    Form1->View().CheckBox4->setChecked(false);
    Form1->View().CheckBox5->setChecked(false);
    Form1->View().ComboBox1->setCurrentIndex(Form1->View().ComboBox1->findText("401"));
    Form1->ComboBox1Change();
    QStringList paths;
    for (const fs::path& t : takes) paths << ts::PathToQString(t);
    Form1->HandleDroppedFiles(paths);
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

  double Cli(bool library, int jobs) {
    const std::vector<fs::path> takes = Copies("cli");
    std::vector<std::string> args = {"run", guide.string(), "--hour", "1", "--encode", library ? "library" : "acm",
                                     "--jobs", std::to_string(jobs)};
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

}  // namespace

int main(int argc, char** argv) {
  int rounds = 2, seconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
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
  for (int i = 1; i <= kTakes; ++i) hours[0].rows.emplace_back("Title " + std::to_string(i), "Performer");
  b.guide = b.dir / "guides" / "401.pdf";
  ts::guidepdf::WriteFile(b.guide, ts::guidepdf::WriteGuidePdf(ts::guidepdf::PagesFromHours(
                                       hours, ts::guidepdf::GuideLayout::Positional, 1, "end")));
  fs::create_directories(b.dir / "takes");
  for (int i = 1; i <= kTakes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "take%02d.wav", i);
    b.originals.push_back(b.dir / "takes" / name);
    ts::test::WriteMusicWav(b.originals.back(), seconds, static_cast<unsigned>(i));
  }

  if (!ts::test::StartProgramIn(tmp.path())) return 2;
  ts::test::UseGuideFolder(b.dir / "guides" / "");
  const int cores = static_cast<int>(ts::MachineCores());
  Form5->ListJobs(static_cast<unsigned>(cores));
  std::printf("%d recordings of %d s, %d cores, best of %d rounds\n", kTakes, seconds, cores, rounds);

  for (const bool library : {false, true}) {
    const char* path = library ? "library" : "codec";
    double window = 1e300, cli = 1e300, one = 1e300;
    for (int r = 0; r < rounds; ++r) {
      window = std::min(window, b.Window(library, cores));
      cli = std::min(cli, b.Cli(library, cores));
      one = std::min(one, b.Window(library, 1));
    }
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("%s path: window %.2f s, cli --jobs %d %.2f s, window with one worker %.2f s (load average %.2f)\n",
                path, window, cores, cli, one, load[0]);
    std::printf("window / cli ratio (%s): %.3f\n", path, window / cli);
    std::printf("window %d / window 1 ratio (%s): %.3f\n", cores, path, window / one);
    std::fflush(stdout);
  }
  ts::test::EndProgram();
  return 0;
}
