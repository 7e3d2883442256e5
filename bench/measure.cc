// Runs commands N times each, interleaved run by run so that a change in the machine's load hits
// all of them alike, and reports medians with 95% intervals.
//
// Usage: bench_measure N command [args...] [:: command [args...]]...
//
// Each run's standard output and error are read line by line as they arrive. Three things are
// taken from them when present: the key time of a "key pair generated in N ms" line, the moment
// that line arrived, and the moment a "WebConsole URL: " line arrived. Per command, one line:
//   cmd=0 runs=60 failures=0 max_rss_kb=5120 wall=12.345,11.9,12.8 [outside=... key_to_url=...]
//   cmd=1 ... ratio=1.234,1.2,1.3 diff=5.678,5.1,6.0 [outside_diff=...]
// Each figure is "median,low,high" in milliseconds (ratios without unit):
//   wall         the run's wall time
//   outside      wall time minus the run's own key time
//   key_to_url   from the key line to the URL line
//   ratio, diff  the run-by-run ratio and difference of wall times to the first command
//   outside_diff this command's median outside time minus the first command's
// Intervals of a median come from order statistics; that of a difference of medians from a
// bootstrap that resamples whole rounds, keeping each round's runs together.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "stats.h"

namespace {

using orx::bench::Figure;
using orx::bench::MedianWithInterval;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Run {
  double wall = 0;
  long rss_kb = 0;
  bool failed = false;
  std::optional<double> key_ms;       // the key time the run reported
  std::optional<double> key_line_at;  // ms after the start
  std::optional<double> url_line_at;
};

// Follows one output stream line by line.
struct Stream {
  int fd = -1;
  std::string partial;
};

void TakeLine(const std::string& line, double at, Run& run) {
  static const std::regex key("key pair generated in ([0-9]+(\\.[0-9]+)?) ms");
  std::smatch m;
  if (std::regex_search(line, m, key)) {
    run.key_ms = std::stod(m[1]);
    run.key_line_at = at;
  } else if (line.starts_with("WebConsole URL: ") && !run.url_line_at) {
    run.url_line_at = at;
  }
}

Run RunOnce(char** argv) {
  Run run;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Stream streams[2] = {{out[0], {}}, {err[0], {}}};
  int open_streams = 2;
  char buf[65536];
  while (open_streams > 0) {
    pollfd fds[2];
    int n = 0;
    for (auto& s : streams) {
      if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
    }
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) continue;
    double at = Ms(Clock::now() - start);
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      Stream& s = streams[0].fd == fds[i].fd ? streams[0] : streams[1];
      ssize_t got = read(s.fd, buf, sizeof buf);
      if (got <= 0) {
        if (!s.partial.empty()) TakeLine(s.partial, at, run);
        close(s.fd);
        s.fd = -1;
        --open_streams;
        continue;
      }
      s.partial.append(buf, static_cast<std::size_t>(got));
      std::size_t nl;
      while ((nl = s.partial.find('\n')) != std::string::npos) {
        TakeLine(s.partial.substr(0, nl), at, run);
        s.partial.erase(0, nl + 1);
      }
    }
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  run.wall = Ms(Clock::now() - start);
  run.rss_kb = ru.ru_maxrss;
  run.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return run;
}

void Print(const char* name, const Figure& f) { std::printf(" %s=%.3f,%.3f,%.3f", name, f.median, f.low, f.high); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s N command [args...] [:: command [args...]]...\n", argv[0]);
    return 2;
  }
  int n = std::max(std::atoi(argv[1]), 2);
  std::vector<char**> commands{argv + 2};
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "::") != 0) continue;
    argv[i] = nullptr;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: an empty command after '::'\n", argv[0]);
      return 2;
    }
    commands.push_back(argv + i + 1);
  }
  std::vector<std::vector<Run>> runs(commands.size());
  for (int i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < commands.size(); ++c) runs[c].push_back(RunOnce(commands[c]));
  }

  // Per command: the series of every figure, complete only when every run reported it.
  auto series = [&](std::size_t c, auto value) -> std::optional<std::vector<double>> {
    std::vector<double> v;
    for (const auto& r : runs[c]) {
      auto x = value(r);
      if (!x) return std::nullopt;
      v.push_back(*x);
    }
    return v;
  };
  auto outside = [&](std::size_t c) {
    return series(c, [](const Run& r) -> std::optional<double> {
      if (!r.key_ms) return std::nullopt;
      return r.wall - *r.key_ms;
    });
  };
  int failed = 0;
  for (std::size_t c = 0; c < commands.size(); ++c) {
    int failures = 0;
    long rss = 0;
    for (const auto& r : runs[c]) {
      failures += r.failed;
      rss = std::max(rss, r.rss_kb);
    }
    failed |= failures != 0;
    std::printf("cmd=%zu runs=%d failures=%d max_rss_kb=%ld", c, n, failures, rss);
    auto wall = *series(c, [](const Run& r) -> std::optional<double> { return r.wall; });
    Print("wall", MedianWithInterval(wall));
    if (auto o = outside(c)) Print("outside", MedianWithInterval(*o));
    if (auto k = series(c, [](const Run& r) -> std::optional<double> {
          if (!r.key_line_at || !r.url_line_at) return std::nullopt;
          return *r.url_line_at - *r.key_line_at;
        })) {
      Print("key_to_url", MedianWithInterval(*k));
    }
    if (c > 0) {
      std::vector<double> ratio, diff;
      for (int i = 0; i < n; ++i) {
        ratio.push_back(runs[c][i].wall / runs[0][i].wall);
        diff.push_back(runs[c][i].wall - runs[0][i].wall);
      }
      Print("ratio", MedianWithInterval(ratio));
      Print("diff", MedianWithInterval(diff));
      auto mine = outside(c), first = outside(0);
      if (mine && first) {
        Print("outside_diff",
              orx::bench::BootstrapMedians(*mine, *first, true, [](double x, double y) { return x - y; }));
      }
    }
    std::printf("\n");
  }
  return failed ? 1 : 0;
}
