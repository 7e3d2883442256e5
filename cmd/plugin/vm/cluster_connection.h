// The connection to the cluster of the kubeconfig's current context: the run's one connection,
// with its retry notices, and the short-lived clients of the questions asked before a run has
// one (completion, the machine picker).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "cmd/plugin/vm/run_context.h"
#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/client/clientset.h"

namespace orx::vm {

class WaitSpinner;

// Where the connection's retry notices go, for the whole run: each is a warning and, while a wait
// shows a spinner, that spinner's note too. The connection's hooks hold it from the start; a
// wait only points it at its spinner, which it forgets once the spinner is gone.
class RetryNotes {
 public:
  void Tell(std::string_view notice) const;
  void ShowOn(std::weak_ptr<WaitSpinner> spinner) { spinner_ = std::move(spinner); }

 private:
  std::weak_ptr<WaitSpinner> spinner_;
};

struct ClusterConnection {
  std::shared_ptr<kube::client::Clientset> clientset;  // its REST client takes absolute paths
  std::string api_server_addr;                         // host name only: no scheme, port or brackets
  std::string namespace_name;                          // never empty
  std::shared_ptr<RetryNotes> retry_notes = std::make_shared<RetryNotes>();
};

// Loads the kubeconfig through `loader` and connects to its current context; a request other
// than a watch fails once the server has sent nothing for `limits.stall`, and unless its whole
// answer is in within `limits.request`; a look-up in the discovery documents ends within
// `limits.lookup`. Retry notices go to the connection's `retry_notes`; at the trace verbosity
// every request is also a line on standard error.
errors::Result<ClusterConnection> setupKubeConfig(kube::client::ClientConfigLoader& loader, const Limits& limits);

// A client of its own, made from the loader's configuration, for one question that a person or
// a shell waits on while the run has no connection: a server that stops sending is given up on
// within `time_limit`.
errors::Result<std::shared_ptr<kube::client::Clientset>> QuickClientset(kube::client::ClientConfigLoader& loader,
                                                                        std::chrono::milliseconds time_limit);

// "vm/v8.0.3 (linux/amd64)": the plugin, its version and the platform it was built for, the
// User-Agent header of every request to the cluster.
std::string UserAgent();

}  // namespace orx::vm
