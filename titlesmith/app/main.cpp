#include <cstdio>
#include <exception>

#include "app/startup.h"

int main(int argc, char** argv) {
  try {
    return ts::RunProgram(argc, argv);
  } catch (const std::exception& e) {
    // Only reached when the application object itself could not be made, so
    // there is no window to show the error in.
    std::fprintf(stderr, "Kirivox Renamer: %s\n", e.what());
    return 0;
  }
}
