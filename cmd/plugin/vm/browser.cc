#include "cmd/plugin/vm/browser.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "platform/text/words.h"
#include "runtime/log/log.h"

namespace orx::vm {
namespace {

// How long the opener may take to say whether it opened the URL.
constexpr std::chrono::seconds kOpenerWait{2};

std::vector<std::string> SplitBlanks(const std::string& s) {
  std::vector<std::string> words;
  std::string word;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::vector<std::string>> BrowserCommands(const char* browser_env, const std::string& url) {
  std::vector<std::vector<std::string>> commands;
  std::string list = browser_env ? browser_env : "";
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = std::min(list.find(':', start), list.size());
    auto argv = SplitBlanks(list.substr(start, end - start));
    start = end + 1;
    if (argv.empty()) continue;
    bool placed = false;
    for (auto& word : argv) {
      if (word.find("%s") == std::string::npos) continue;
      ReplaceAll(word, "%s", url);
      placed = true;
    }
    if (!placed) argv.push_back(url);
    commands.push_back(std::move(argv));
  }
  if (commands.empty()) commands.push_back({"xdg-open", url});
  return commands;
}

errors::Status StartOpener(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  if (argv.empty()) return errors::Fail("no browser command");
  // The child reports a failed exec through this pipe; a successful exec closes it.
  auto report = fs::MakePipe(O_CLOEXEC);
  if (!report) return errors::Fail(report.error());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    return errors::Fail(errors::FromErrno("fork", errno));
  }
  if (child == 0) {
    // A session of its own: a browser that the opener leaves running outlives the plugin, and
    // it never holds the plugin's output streams open.
    ::setsid();
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
    }
    ::execvp(args[0], args.data());
    int err = errno;
    (void)!::write(report->write.get(), &err, sizeof err);
    ::_exit(127);
  }
  report->write.Reset();
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report->read.get(), &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  int status = 0;
  if (n == static_cast<ssize_t>(sizeof err)) {
    ::waitpid(child, &status, 0);
    return errors::Fail(errors::FromErrno(argv[0], err));
  }
  // An opener such as xdg-open hands the URL on and ends at once, and its status says whether
  // that worked; a browser started directly keeps running, and is taken as opened.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done != 0) break;
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return errors::Fail(fmt::format("{} exited with status {}", argv[0], WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return errors::Fail(fmt::format("{} was ended by signal {}", argv[0], WTERMSIG(status)));
  return {};
}

void OpenInBrowser(const boundary::Environment& env, const std::string& url) {
  std::vector<std::string> failures;
  const std::string browser = env.Get("BROWSER");
  for (const auto& argv : BrowserCommands(env.IsSet("BROWSER") ? browser.c_str() : nullptr, url)) {
    auto started = StartOpener(argv, kOpenerWait);
    if (started) return;
    failures.push_back(started.error().message());
  }
  log::PackageLogger().Warning(
      fmt::format("Could not open a browser ({}); open the URL above by hand", text::Join(failures, "; ")));
}

}  // namespace orx::vm
