// floors_check LISTING: checks the build's floors (floors.h) on the sources
// and libraries the listing names; prints every include and link against the
// direction and exits 1 when there is one.
#include <cstdio>

#include "floors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floors_check LISTING\n");
    return 2;
  }
  std::string error;
  const std::optional<floors::Build> build = floors::ReadListing(argv[1], &error);
  if (!build) {
    std::fprintf(stderr, "floors_check: %s\n", error.c_str());
    return 2;
  }
  const std::vector<std::string> problems = floors::Check(*build);
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  std::printf("%zu source files on %zu libraries, %zu against the direction\n", build->files.size(),
              build->libraries.size(), problems.size());
  return problems.empty() ? 0 : 1;
}
