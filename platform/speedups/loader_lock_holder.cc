// A library for the loader lock test. The dynamic loader holds its lock while it runs a library's
// initialiser, so this one holds the lock for as long as the test wants: it says so on one pipe
// and waits on another, whose descriptors the test names in ORX_TEST_LOADER_HOLD.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

[[gnu::constructor]] static void HoldTheLoader() {
  const char* fds = std::getenv("ORX_TEST_LOADER_HOLD");
  int release = -1, held = -1;
  if (fds == nullptr || std::sscanf(fds, "%d,%d", &release, &held) != 2) return;
  char c = 'h';
  if (::write(held, &c, 1) != 1) return;
  while (::read(release, &c, 1) < 0) {
  }
}
