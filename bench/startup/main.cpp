// startup_bench [ROUNDS [OTHER]]: how long Titlesmith takes from its start to a
// mapped main window with its first picture on the screen, and from the
// title-bar close request to the end of its process, each against a bare
// QMainWindow of the same size. The two programs are started one after the
// other, ROUNDS times each (default 9), and the medians are compared:
//
//   startup ratio: R   (Titlesmith's median / the bare window's median)
//   close ratio: R
//   one-label window startup ratio: R
//   titlesmith / one-label window: R
//   titlesmith / one-label window, processor time: R (its ms against the label's)
//
// The last line puts a third program in the same rounds: the bare window
// with a single Japanese label in Titlesmith's font, to show what the first
// use of the font system costs a window that has any text at all.
//
// OTHER, another build of Titlesmith, joins the same rounds, so that two
// builds are compared start for start on a machine whose load changes:
//
//   other build startup ratio: R   (its median / the bare window's median)
//   this build / other build: R    (the two medians of Titlesmith's start)
//   this build / other build, processor time: R
//                                  (the same for the processor time its
//                                  threads used until the first picture,
//                                  the steadier figure on a loaded machine)
//
// Titlesmith runs from a folder of its own, with the settings file its own
// first start left there (as a user's second start finds it). Without a
// display the benchmark runs itself again under xvfb-run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Ready {
  std::uint32_t window = 0;
  int width = 0;
  int height = 0;
};

struct Run {
  double startMs = 0;
  double startCpuMs = 0;  // the time its threads spent on a processor until then
  double closeMs = 0;
  Ready ready;
};

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The processor time of all of a process's threads so far, from the
// scheduler's own count (the first field of each thread's schedstat, in ns):
// unlike the start's wall time it hardly moves with the machine's load.
double CpuMs(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    unsigned long long onCpu = 0;
    if (std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r")) {
      if (std::fscanf(f, "%llu", &onCpu) == 1) ns += static_cast<double>(onCpu);
      std::fclose(f);
    }
  }
  return ns / 1e6;
}

// The title-bar close: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
void AskToClose(xcb_connection_t* x, std::uint32_t window) {
  auto atom = [x](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = protocols;
  event.data.data32[0] = deleteWindow;
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(x);
}

// Starts the program, waits for its "ready" line, asks it to close and waits
// for its end.
std::optional<Run> RunOnce(xcb_connection_t* x, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const Clock::time_point started = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::dup2(pipeFds[1], 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(pipeFds[1]);
  Run run;
  std::string out;
  bool ready = false;
  while (!ready) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t at = 0; (at = out.find("ready ", at)) != std::string::npos; ++at) {
      if (at != 0 && out[at - 1] != '\n') continue;
      unsigned long long id = 0;
      if (std::sscanf(out.c_str() + at, "ready %llu %d %d", &id, &run.ready.width, &run.ready.height) == 3 &&
          out.find('\n', at) != std::string::npos) {
        run.ready.window = static_cast<std::uint32_t>(id);
        ready = true;
        break;
      }
    }
  }
  run.startMs = MsSince(started);
  run.startCpuMs = CpuMs(child);
  if (!ready) {
    std::fprintf(stderr, "startup_bench: %s showed no window:\n%s\n", argv[0].c_str(), out.c_str());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    return std::nullopt;
  }
  const Clock::time_point closing = Clock::now();
  AskToClose(x, run.ready.window);
  // Whatever the program still writes must not fill the pipe and hold it.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 1) > 0) {
      char buffer[512];
      if (::read(pipeFds[0], buffer, sizeof buffer) <= 0) ::usleep(200);
    }
    if (MsSince(closing) > 30000) {
      std::fprintf(stderr, "startup_bench: %s did not end after the close request\n", argv[0].c_str());
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ::close(pipeFds[0]);
      return std::nullopt;
    }
  }
  run.closeMs = MsSince(closing);
  ::close(pipeFds[0]);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (std::getenv("STARTUP_BENCH_UNDER_XVFB")) {
      std::fprintf(stderr, "startup_bench: no display, even under xvfb-run\n");
      return 1;
    }
    ::setenv("STARTUP_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x1024x24"), argv[0]};
    for (int i = 1; i < argc && i <= 2; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::perror("startup_bench: xvfb-run");
    return 1;
  }
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "startup_bench: cannot open the display\n");
    return 1;
  }

  char folderTemplate[] = "/tmp/startup-bench.XXXXXX";
  if (!::mkdtemp(folderTemplate)) return 1;
  const fs::path folder = folderTemplate;
  const fs::path program = folder / "titlesmith";
  fs::copy_file(TITLESMITH, program);
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb", "TITLESMITH_BENCH_READY=1"};
  const std::vector<std::string> titlesmith = {program.string()};
  // The other build runs from a folder of its own as well.
  const bool withOther = argc > 2;
  const fs::path otherProgram = folder / "other" / "titlesmith";
  if (withOther) {
    fs::create_directory(folder / "other");
    fs::copy_file(argv[2], otherProgram);
  }
  const std::vector<std::string> other = {otherProgram.string()};

  // The first start makes the settings file; its window gives the size.
  const std::optional<Run> first = RunOnce(x, titlesmith, env);
  if (!first) return 1;
  if (withOther && !RunOnce(x, other, env)) return 1;
  const std::vector<std::string> bare = {BARE_WINDOW, std::to_string(first->ready.width),
                                         std::to_string(first->ready.height)};
  // One start of each before counting: both programs' files are in the cache.
  if (!RunOnce(x, bare, env)) return 1;

  std::vector<std::string> labelled = bare;
  labelled.push_back("label");
  if (!RunOnce(x, labelled, env)) return 1;

  std::vector<double> ownStart, ownClose, bareStart, bareClose, labelStart, labelCpu, otherStart, otherClose, ownCpu,
      otherCpu;
  for (int i = 0; i < rounds; ++i) {
    const auto a = RunOnce(x, titlesmith, env);
    const auto b = RunOnce(x, bare, env);
    const auto c = RunOnce(x, labelled, env);
    if (!a || !b || !c) return 1;
    if (withOther) {
      const auto d = RunOnce(x, other, env);
      if (!d) return 1;
      otherStart.push_back(d->startMs);
      otherClose.push_back(d->closeMs);
      otherCpu.push_back(d->startCpuMs);
    }
    ownStart.push_back(a->startMs);
    ownCpu.push_back(a->startCpuMs);
    ownClose.push_back(a->closeMs);
    bareStart.push_back(b->startMs);
    bareClose.push_back(b->closeMs);
    labelStart.push_back(c->startMs);
    labelCpu.push_back(c->startCpuMs);
  }
  xcb_disconnect(x);
  fs::remove_all(folder);

  const double s1 = Median(ownStart), s0 = Median(bareStart), c1 = Median(ownClose), c0 = Median(bareClose);
  std::printf("window %dx%d, %d starts of each, interleaved (medians)\n", first->ready.width, first->ready.height,
              rounds);
  std::printf("titlesmith start %.1f ms, bare window start %.1f ms\n", s1, s0);
  std::printf("titlesmith close %.1f ms, bare window close %.1f ms\n", c1, c0);
  std::printf("startup ratio: %.2f\n", s1 / s0);
  std::printf("close ratio: %.2f\n", c1 / c0);
  std::printf("one-label window start %.1f ms\n", Median(labelStart));
  std::printf("one-label window startup ratio: %.2f\n", Median(labelStart) / s0);
  // Titlesmith against the window with one Japanese label: the cost of its
  // own start beyond what any window with text pays. The processor time is
  // the steadier of the two on a loaded machine.
  std::printf("titlesmith / one-label window: %.2f\n", s1 / Median(labelStart));
  std::printf("titlesmith / one-label window, processor time: %.2f (%.1f ms against %.1f ms)\n",
              Median(ownCpu) / Median(labelCpu), Median(ownCpu), Median(labelCpu));
  if (withOther) {
    const double o1 = Median(otherStart);
    std::printf("other build start %.1f ms, close %.1f ms\n", o1, Median(otherClose));
    std::printf("other build startup ratio: %.2f\n", o1 / s0);
    std::printf("this build / other build: %.3f\n", s1 / o1);
    const double u1 = Median(ownCpu), u0 = Median(otherCpu);
    std::printf("processor time to the first picture: this build %.1f ms, other build %.1f ms\n", u1, u0);
    std::printf("this build / other build, processor time: %.3f\n", u1 / u0);
  }
  return 0;
}
