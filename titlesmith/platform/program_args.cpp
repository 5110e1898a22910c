/*
 * Copies argv without the program name; an argc below 2 gives an empty list.
 */
#include "platform/program_args.h"

namespace ts {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseUtf8Console() {}

}  // namespace ts
