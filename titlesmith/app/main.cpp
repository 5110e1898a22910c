#include <cstdio>
#include <cstring>
#include <exception>

#include "app/startup.h"
#include "version_text.h"

namespace {

constexpr const char* kHelp =
    "Usage: titlesmith [--help | --version]\n"
    "\n"
    "Kirivox Renamer: names Kirivox recordings after the performers and titles\n"
    "of the channel's programme guide, or encodes them to MP3. The window is in\n"
    "Japanese and takes no other arguments than the display options of Qt.\n"
    "titlesmith-cli does the same work on the command line.\n"
    "\n"
    "  --help, -h   print this text and exit\n"
    "  --version    print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object is made: it needs a display,
  // and these two do not.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("titlesmith (Titlesmith) %.*s\n", static_cast<int>(ts::kVersionText.size()),
                  ts::kVersionText.data());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  try {
    return ts::RunProgram(argc, argv);
  } catch (const std::exception& e) {
    // Only reached when the application object itself could not be made, so
    // there is no window to show the error in.
    std::fprintf(stderr, "Kirivox Renamer: %s\n", e.what());
    return 0;
  }
}
