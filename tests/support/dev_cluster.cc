/*
 * Runs the devcluster program as a child process and hands its address, files and logs to a test.
 * Start writes the seed file, builds the command line, spawns the server and blocks until the
 * server prints its address on a pipe. Stop ends the server and its process group; the destructor
 * calls it, and so does Start when the address does not arrive or looks wrong. A process-wide set
 * of pids under a mutex backs this up through an exit handler.
 */
#include "tests/support/dev_cluster.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/yaml/emit.h"
#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"

namespace orx::testsupport {
namespace {

// Covers the whole wait for the address line, not each read of it.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopGrace = std::chrono::seconds(10);

// Clusters still running, killed at exit when a test ends without its destructors running.
std::mutex live_mu;
// Allocated once and never freed, so the set still exists when KillLive runs during exit, whatever
// the order of static destruction.
std::set<pid_t>& Live() {
  static auto* live = new std::set<pid_t>;
  return *live;
}

void KillLive() {
  std::lock_guard lock(live_mu);
  // A negative pid addresses the process group of that id, so processes the server started go with
  // it.
  for (pid_t pid : Live()) ::kill(-pid, SIGKILL);
}

void Track(pid_t pid) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(KillLive); });
  std::lock_guard lock(live_mu);
  Live().insert(pid);
}

void Untrack(pid_t pid) {
  std::lock_guard lock(live_mu);
  Live().erase(pid);
}

// Optional keys are left out when empty: a machine given only as "web-1" yields its name and
// powerState PoweredOn, with no namespace or faults.
std::string SeedYaml(const DevClusterOptions& o) {
  auto machines = nlohmann::ordered_json::array();
  for (const auto& m : o.machines) {
    nlohmann::ordered_json machine = {{"name", m.name}};
    if (!m.namespace_name.empty()) machine["namespace"] = m.namespace_name;
    machine["powerState"] = m.power_state;
    if (!m.faults.empty()) machine["faults"] = m.faults;
    machines.push_back(std::move(machine));
  }
  return yaml::Emit({{"machines", machines}});
}

// Skips blank lines. A last line without a newline still counts, so a log read while the server
// writes may end in a partial entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Waits for the process to end within `limit`; its wait status, or nothing.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    // With WNOHANG a running child gives 0, so the loop polls about every 10 ms. The deadline is
    // checked after this call, so even a zero limit looks once.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(10'000);
  }
}

}  // namespace

// The directory is created here, so the path accessors are usable before Start.
DevCluster::DevCluster(DevClusterOptions options) : options_(std::move(options)), dir_("orx-devcluster") {}

DevCluster::~DevCluster() { (void)Stop(); }

errors::Status DevCluster::Start() {
  // Stop resets pid_, so a stopped cluster can be started again. The directories below may then
  // exist already, which is why the results of mkdir are not checked.
  if (pid_ > 0) return errors::Fail("the cluster is already running");
  ::mkdir(cache_dir().c_str(), 0700);
  ::mkdir(home_dir().c_str(), 0700);
  std::string seed = dir_.Join("seed.yaml");
  if (!WriteFile(seed, SeedYaml(options_))) return errors::Fail("cannot write the seed file");

  std::vector<std::string> argv = {BinPath("devcluster"),
                                   "--kubeconfig",
                                   kubeconfig_path(),
                                   "--orx-config",
                                   orx_config_path(),
                                   "--ca-cert",
                                   ca_cert_path(),
                                   "--seed",
                                   seed,
                                   "--request-log",
                                   dir_.Join("requests.log"),
                                   "--connection-log",
                                   dir_.Join("connections.log"),
                                   "--namespace",
                                   options_.namespace_name,
                                   "--stop-after",
                                   fmt::format("{}s", options_.stop_after.count())};
  if (!options_.allowed_namespaces.empty()) {
    std::string list;
    // Joins with commas: "a" and "b" become "a,b".
    for (const auto& ns : options_.allowed_namespaces) list += (list.empty() ? "" : ",") + ns;
    argv.insert(argv.end(), {"--allowed-namespaces", list});
  }
  if (!options_.proxy_addr.empty()) argv.insert(argv.end(), {"--proxy-addr", options_.proxy_addr});
  if (!options_.expiry.empty()) argv.insert(argv.end(), {"--expiry", options_.expiry});
  for (const auto& f : options_.faults) argv.insert(argv.end(), {"--fault", f});
  argv.insert(argv.end(), options_.extra_args.begin(), options_.extra_args.end());

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return errors::Fail(errors::FromErrno("pipe", errno));
  int log_fd = ::open(dir_.Join("server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The parent's copy of the write end is closed straight after the spawn; while it stayed open, a
  // server that died would never show up as end of file on the pipe.
  auto pid = Spawn({argv, BuildEnvironment({}, false), "", -1, out[1], log_fd});
  ::close(out[1]);
  if (log_fd >= 0) ::close(log_fd);
  if (!pid) {
    ::close(out[0]);
    return errors::Fail(pid.error());
  }
  // Set before the wait below, because Stop needs the pid and the descriptor to clean up after a
  // failed start.
  pid_ = *pid;
  stdout_fd_ = out[0];
  Track(pid_);

  // The one line the server prints once it accepts connections.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (line.find('\n') == std::string::npos) {
    // Recomputed in each round, so interrupted polls and an address arriving in pieces all share
    // the one limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{stdout_fd_, POLLIN, 0};
    int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    char buf[256];
    ssize_t n = ready > 0 ? ::read(stdout_fd_, buf, sizeof buf) : 0;
    // Zero stands for both a timeout and end of file; `ready` tells them apart in the message.
    // Stop runs before the log is read, so the message includes what the server wrote while
    // ending.
    if (n <= 0) {
      (void)Stop();
      return errors::Fail(fmt::format("devcluster did not start{}:\n{}", ready == 0 ? " in time" : "", ServerLog()));
    }
    line.append(buf, static_cast<std::size_t>(n));
  }
  address_ = line.substr(0, line.find('\n'));
  auto colon = address_.rfind(':');
  port_ = colon == std::string::npos ? 0 : std::atoi(address_.c_str() + colon + 1);
  if (!address_.starts_with("https://127.0.0.1:") || port_ <= 0) {
    (void)Stop();
    return errors::Fail(fmt::format("devcluster printed an unexpected address {}", line));
  }
  return {};
}

errors::Status DevCluster::Stop() {
  if (pid_ <= 0) return {};
  pid_t pid = pid_;
  // Cleared first, so a second call, such as the destructor's after an explicit Stop, returns
  // success without signalling anything.
  pid_ = -1;
  ::kill(pid, SIGTERM);
  auto status = WaitFor(pid, kStopGrace);
  // SIGTERM went to the server alone. After the grace time the whole group is killed, with five
  // more seconds to collect the status.
  if (!status) {
    ::kill(-pid, SIGKILL);
    status = WaitFor(pid, std::chrono::seconds(5));
  }
  ::kill(-pid, SIGKILL);  // anything the server left behind in its group
  Untrack(pid);
  // The read end stays open until here, as a server writing to a pipe without a reader would get
  // SIGPIPE.
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  stdout_fd_ = -1;
  if (!status) return errors::Fail("devcluster did not stop");
  // Death by a signal counts as a failure too, including the SIGKILL sent above.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return errors::Fail(fmt::format("devcluster ended with {} {}:\n{}", WIFEXITED(*status) ? "exit status" : "signal",
                                    WIFEXITED(*status) ? WEXITSTATUS(*status) : WTERMSIG(*status), ServerLog()));
  }
  return {};
}

std::string DevCluster::token() const {
  auto document = yaml::Parse(ReadFile(kubeconfig_path()));
  if (!document || !document->root) return "";
  auto tree = yaml::ToJson(*document->root);
  if (!tree) return "";
  // Takes the first user in the kubeconfig; a token that is absent or not a string gives an empty
  // result.
  auto token = tree->value("/users/0/user/token"_json_pointer, nlohmann::json());
  return token.is_string() ? token.get<std::string>() : "";
}

EnvChanges DevCluster::ClientEnv() const {
  EnvChanges env = {{"KUBECONFIG", kubeconfig_path()},
                    {"ORX_CONFIG", orx_config_path()},
                    {"KUBECACHEDIR", cache_dir()},
                    {"HOME", home_dir()}};
  for (const char* name :
       {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy",
        "ORX_CLI_LOG_LEVEL", "ORX_CLI_INVOKED_GROUP", "ORX_CLI_INVOKED_COMMAND", "ORX_CLI_COMMAND_MAPPED_FROM"}) {
    // No value, unlike an empty string, marks the variable for removal.
    env[name] = std::nullopt;
  }
  return env;
}

std::vector<std::string> DevCluster::RequestLog() const { return Lines(ReadFile(dir_.Join("requests.log"))); }

std::vector<std::string> DevCluster::ConnectionLog() const { return Lines(ReadFile(dir_.Join("connections.log"))); }

std::string DevCluster::ServerLog() const { return ReadFile(dir_.Join("server.log")); }

}  // namespace orx::testsupport
