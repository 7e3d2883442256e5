/* Runs commands N times each, interleaved run by run so that a change in the machine's load hits
 * all of them alike, and prints for each its median wall time in milliseconds and its largest
 * peak resident set size in kilobytes. For every command after the first it also prints the
 * medians of the run-by-run ratio and difference to the first, which are steadier on a busy
 * machine than the ratio of two medians.
 * Usage: bench_measure N command [args...] [:: command [args...]]...
 * Output, one line per command:
 *   "median_ms=12.345 max_rss_kb=4567 failures=0"                       (the first)
 *   "median_ms=... max_rss_kb=... failures=0 ratio=1.234 diff_ms=5.678"  (the others)
 * The commands' output goes to /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8 };

static int cmp(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* v, int n) {
  qsort(v, (size_t)n, sizeof(double), cmp);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* One run of argv: wall time in ms; *rss_kb and *failed report the rest. */
static double run_once(char** argv, long* rss_kb, int* failed) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage ru;
  wait4(pid, &status, 0, &ru);
  clock_gettime(CLOCK_MONOTONIC, &b);
  *rss_kb = ru.ru_maxrss;
  *failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s N command [args...] [:: command [args...]]...\n", argv[0]);
    return 2;
  }
  int n = atoi(argv[1]);
  if (n < 1) n = 1;
  char** cmds[kMaxCommands];
  int k = 0;
  cmds[k++] = argv + 2;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "::") != 0) continue;
    argv[i] = NULL;
    if (k == kMaxCommands || i + 1 >= argc) {
      fprintf(stderr, "%s: at most %d non-empty commands\n", argv[0], kMaxCommands);
      return 2;
    }
    cmds[k++] = argv + i + 1;
  }
  double* ms[kMaxCommands];
  double* ratio[kMaxCommands];
  double* diff[kMaxCommands];
  long max_rss[kMaxCommands] = {0};
  int failures[kMaxCommands] = {0};
  for (int c = 0; c < k; ++c) {
    ms[c] = calloc((size_t)n, sizeof(double));
    ratio[c] = calloc((size_t)n, sizeof(double));
    diff[c] = calloc((size_t)n, sizeof(double));
  }
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < k; ++c) {
      long rss = 0;
      int failed = 0;
      ms[c][i] = run_once(cmds[c], &rss, &failed);
      if (rss > max_rss[c]) max_rss[c] = rss;
      failures[c] += failed;
    }
    for (int c = 1; c < k; ++c) {
      ratio[c][i] = ms[c][i] / ms[0][i];
      diff[c][i] = ms[c][i] - ms[0][i];
    }
  }
  int failed = 0;
  for (int c = 0; c < k; ++c) {
    printf("median_ms=%.3f max_rss_kb=%ld failures=%d", median(ms[c], n), max_rss[c], failures[c]);
    if (c > 0) printf(" ratio=%.3f diff_ms=%.3f", median(ratio[c], n), median(diff[c], n));
    printf("\n");
    failed |= failures[c] != 0;
    free(ms[c]);
    free(ratio[c]);
    free(diff[c]);
  }
  return failed ? 1 : 0;
}
