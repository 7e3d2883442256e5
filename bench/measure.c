/* Runs a command N times and prints the median wall time in milliseconds and the largest peak
 * resident set size in kilobytes: "median_ms=12.345 max_rss_kb=4567 failures=0".
 * Usage: bench_measure N command [args...]; the command's output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int cmp(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s N command [args...]\n", argv[0]);
    return 2;
  }
  int n = atoi(argv[1]);
  if (n < 1) n = 1;
  double* ms = calloc((size_t)n, sizeof(double));
  long max_rss = 0;
  int failures = 0;
  for (int i = 0; i < n; ++i) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    clock_gettime(CLOCK_MONOTONIC, &b);
    ms[i] = (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
    if (ru.ru_maxrss > max_rss) max_rss = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  qsort(ms, (size_t)n, sizeof(double), cmp);
  double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
  printf("median_ms=%.3f max_rss_kb=%ld failures=%d\n", median, max_rss, failures);
  free(ms);
  return failures ? 1 : 0;
}
