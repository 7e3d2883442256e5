// Prints whether styling is on and how Bold renders, as the process decided at start-up; with
// --unset-no-color it first clears NO_COLOR, to show that the decision is not taken again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/component/style.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--unset-no-color") == 0) ::unsetenv("NO_COLOR");
  std::printf("tty=%d bold=%s\n", orx::component::IsTTYEnabled() ? 1 : 0, orx::component::Bold("x").c_str());
  return 0;
}
