// Linked with the whole ground floor and nothing else (see CMakeLists.txt):
// that it links at all is the check; running it only says so.
#include <cstdio>

int main() {
  std::puts("the ground floor links without the floors above it");
  return 0;
}
