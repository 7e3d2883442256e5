#include "tools/devcluster/run.h"

#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <limits>

#include "platform/crypto/random.h"
#include "platform/fs/files.h"
#include "tools/devcluster/api_server.h"
#include "tools/devcluster/background.h"
#include "tools/devcluster/client_files.h"
#include "tools/devcluster/cluster_state.h"
#include "tools/devcluster/console_listener.h"
#include "tools/devcluster/controller.h"
#include "tools/devcluster/latency.h"
#include "tools/devcluster/log.h"
#include "tools/devcluster/tls_identity.h"

namespace orx::devcluster {
namespace {

constexpr std::string_view kTokenAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Long-lived watches each hold a worker, so there are many more than the library's default.
constexpr std::size_t kWorkers = 64;
// Directories made for the client files: a test's own, or ones the user named.
constexpr mode_t kDirMode = 0755;

errors::Result<std::unique_ptr<ClusterState>> NewState(const Options& o) {
  std::vector<SeedMachine> seed;
  if (!o.seed_path.empty()) {
    auto loaded = LoadSeedFile(o.seed_path, o.namespace_name);
    if (!loaded) return errors::Fail(loaded.error());
    seed = std::move(*loaded);
  }
  auto state = std::make_unique<ClusterState>();
  auto machines = MachineCatalog::Build(seed, state->store);
  if (!machines) return errors::Fail(machines.error());
  state->machines = std::move(*machines);
  for (const auto& [name, mode] : o.machine_faults) {
    Faults f;
    if (auto st = AddFault(mode, f); !st) return errors::Fail(st.error());
    if (!state->machines.AddFault(name, f))
      return errors::Fail(fmt::format("--machine-fault: no machine named {}", name));
  }
  auto token = crypto::RandomString(48, kTokenAlphabet);
  if (!token) return errors::Fail(token.error());
  state->token = std::move(*token);
  state->allowed_namespaces.insert(o.allowed_namespaces.begin(), o.allowed_namespaces.end());
  state->cluster_wide_list = o.cluster_wide_list;
  state->global_faults = o.faults;
  if (auto st = state->request_log.Open(o.request_log_path); !st) return errors::Fail(st.error());
  if (auto st = state->connection_log.Open(o.connection_log_path); !st) return errors::Fail(st.error());
  return state;
}

errors::Status WriteClientFiles(const Options& o, const ClusterState& state, const std::string& ca_pem) {
  ClientEndpoint endpoint{fmt::format("https://127.0.0.1:{}", state.port), ca_pem, state.token, o.namespace_name};
  if (auto st = fs::WriteAtomic(o.kubeconfig_path, KubeconfigYaml(endpoint), 0600, kDirMode); !st) return st;
  if (!o.orx_config_path.empty()) {
    if (auto st = fs::WriteAtomic(o.orx_config_path, OrxConfigYaml(endpoint, o.kubeconfig_path), 0600, kDirMode); !st)
      return st;
  }
  if (!o.ca_cert_path.empty()) {
    if (auto st = fs::WriteAtomic(o.ca_cert_path, ca_pem, 0644, kDirMode); !st) return st;
  }
  return {};
}

// Waits for SIGINT or SIGTERM, or until the time limit passes.
void WaitForStop(const Options& o) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  auto deadline = o.stop_after ? std::optional(std::chrono::steady_clock::now() + *o.stop_after) : std::nullopt;
  while (true) {
    timespec wait{1, 0};
    if (deadline) {
      auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        Logf("stopping after {} ms, as asked", o.stop_after->count());
        return;
      }
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::min<std::chrono::steady_clock::duration>(left, std::chrono::seconds(1)));
      wait = {static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)};
    }
    int sig = sigtimedwait(&set, nullptr, &wait);
    if (sig == SIGINT || sig == SIGTERM) {
      Logf("stopping on signal {}", sig);
      return;
    }
  }
}

}  // namespace

int Run(const Options& o) {
  auto state_or = NewState(o);
  if (!state_or) {
    Logf("cannot start: {}", state_or.error().message());
    return 1;
  }
  ClusterState& state = **state_or;
  auto identity = MakeTlsIdentity();
  if (!identity) {
    Logf("cannot start: {}", identity.error().message());
    return 1;
  }

  httplib::SSLServer server(identity->server_cert.get(), identity->server_key.native());
  if (!server.is_valid()) {
    Logf("cannot start: the TLS server could not be set up");
    return 1;
  }
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_payload_max_length(1 << 20);
  // Headers and body go out in separate writes; without this each answer waits for the client's
  // delayed acknowledgement.
  server.set_tcp_nodelay(true);
  const HandshakeHooks handshakes{o.latency, &state.connection_log};
  InstallHandshakeHooks(server, handshakes);
  // A real API server serves any number of requests on one connection; the library's default
  // closes it after five, which made every run open a second connection.
  server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
  // The library listens with a backlog of five: of the connections a client opens at once, the
  // ones beyond it were dropped and tried again a second later. A real server's backlog is the
  // system's maximum, set here once the library has its socket listening.
  int listening = -1;
  server.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  state.latency = o.latency;
  state.port =
      o.port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", o.port) ? o.port : -1);
  if (state.port <= 0 || listening < 0 || ::listen(listening, SOMAXCONN) != 0) {
    Logf("cannot start: cannot listen on 127.0.0.1:{}", o.port);
    return 1;
  }

  ConsoleListener console;
  RefusingPort refusing;
  if (auto st = console.Start(o.console_port); !st) {
    Logf("cannot start the console listener: {}", st.error().message());
    return 1;
  }
  if (auto st = refusing.Open(); !st) {
    Logf("cannot start: {}", st.error().message());
    return 1;
  }

  std::string self = fmt::format("127.0.0.1:{}", state.port);
  ControllerConfig config{o.faults, o.expiry, o.proxy_addr == "self" ? self : o.proxy_addr, console.port(),
                          refusing.port()};
  Controller controller(config, state.store, state.machines, state.tickets);
  state.controller = &controller;
  ConfigureApiServer(server, state);
  if (auto st = WriteClientFiles(o, state, identity->ca_pem); !st) {
    Logf("cannot start: {}", st.error().message());
    return 1;
  }

  controller.Start();
  std::atomic<bool> served{false};
  std::thread serving([&server, &served] {
    server.listen_after_bind();
    served = true;
  });
  while (!server.is_running() && !served) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (served) {
    Logf("cannot start: the server stopped at once");
    serving.join();
    state.store.Shutdown();
    return 1;
  }
  Logf("serving https://{} with console host 127.0.0.1:{}", self, console.port());
  std::printf("https://%s\n", self.c_str());
  std::fflush(stdout);
  if (o.background) ReleaseStreams();

  WaitForStop(o);
  state.store.Shutdown();
  server.stop();
  serving.join();
  controller.Stop();
  console.Stop();
  return 0;
}

}  // namespace orx::devcluster
