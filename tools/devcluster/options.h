// The command line of the development cluster, read with the command framework:
//
//   auto options = ParseOptions({"--kubeconfig", "k", "--fault", "no-port", "--fault", "delay:2s"});
//   if (options && options->help) std::fputs(Usage().c_str(), stdout);
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors/error.h"
#include "tools/devcluster/faults.h"

namespace orx::devcluster {

struct Options {
  std::string kubeconfig_path;  // required
  std::string orx_config_path;
  std::string ca_cert_path;
  std::string seed_path;
  std::string request_log_path;
  std::string connection_log_path;
  int port = 0;          // 0: a free one
  int console_port = 0;  // 0: a free one
  std::string namespace_name = "default";
  std::vector<std::string> allowed_namespaces;  // filled with namespace_name when not given
  std::chrono::milliseconds expiry = std::chrono::minutes(5);
  std::string proxy_addr;                                           // "self" stands for the server's own host and port
  Faults faults;                                                    // for every machine
  std::vector<std::pair<std::string, std::string>> machine_faults;  // machine name, mode
  std::optional<std::chrono::milliseconds> stop_after;
  std::chrono::milliseconds latency{0};  // simulated round trip
  bool help = false;
  bool background = false;         // return once serving; see background.h
  bool cluster_wide_list = false;  // the token may list machines across all namespaces
};

// The arguments without the program name. Values are taken in the order given; with --help or -h
// only `help` is set and the values are not checked.
errors::Result<Options> ParseOptions(const std::vector<std::string>& args);
// The help text, with every option and fault mode.
std::string Usage();

}  // namespace orx::devcluster
