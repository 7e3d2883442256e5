/* The floor of a process start: prints one line. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
