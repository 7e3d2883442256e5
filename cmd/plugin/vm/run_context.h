// The state of one run of the plugin. The entry makes it, the command tree binds its flags to it,
// and each step of web-console receives it by reference: steps that only read it take it const,
// and each field is written once, by the step named beside it, in flow order.
//
//   RunContext ctx;                      // the process environment; ORX_VM_TEST_LIMITS read here
//   auto p = newVmPlugin(descriptor, ctx);
//   p->Execute(args);                    // web-console fills ctx.cluster, ctx.project, ...
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cmd/plugin/vm/console_result_data.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/limits.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/loading/environment.h"
#include "platform/kube/rest/watch.h"

namespace orx::vm {

class WaitSpinner;

struct RunContext {
  // `env` decides how the cluster is reached (kubeconfig, cache, proxies) and may shorten the
  // limits through ORX_VM_TEST_LIMITS.
  explicit RunContext(kube::loading::Environment env = kube::loading::Environment::Process());
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The kubeconfig loader, made on first use from the environment and `overrides`, then shared
  // by the connection set-up, completion and the failure hints, so that all see the same
  // kubeconfig. First used once the flags are parsed.
  kube::client::ClientConfigLoader& loader();

  const kube::loading::Environment env;
  Limits limits;
  // Run as kubectl's plugin: kubectl's connection flags fill `overrides`, and the console is
  // requested without the client configuration file.
  bool kubectl_mode = false;
  std::string program_name = "vm";  // in kubectl mode the name the program runs as
  kube::client::Overrides overrides;
  bool short_output = false;  // --short: shortens the messages of the flow
  bool open_url = false;      // --open: the printed URL is also opened in the browser
  std::string output;         // -o/--output: "url", "json" or "yaml"; empty: the messages

  // setupKubeConfig: the client, the API server's host name and the namespace.
  ClusterConnection cluster;
  // What -o prints, filled in as the flow learns it: the machine by execWebConsole, the request
  // by the console-request road, the URL and expiry by the step that prints them.
  ConsoleResult result;
  // The portal road: the project name, from the context's metadata or asked for.
  std::string project;
  // The one watch of the run, kept once made; stopped on every way out of the wait.
  std::unique_ptr<kube::rest::Watch> watcher;
  // The spinner of the wait while it shows: the result's step stops it before printing, and
  // retry notices set its note.
  WaitSpinner* spinner = nullptr;
  // One line on what to do about the failure that ends the run, set by the failing step and
  // printed by the entry after the framework's "Error:" line; empty when there is nothing to add.
  std::string failure_hint;

 private:
  std::optional<kube::client::ClientConfigLoader> loader_;
};

}  // namespace orx::vm
