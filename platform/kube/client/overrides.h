// What kubectl's connection flags change in the kubeconfig. An empty member (false, for the one
// boolean) changes nothing, so the default value leaves the kubeconfig alone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::kube::client {

struct Overrides {
  std::string kubeconfig{};  // --kubeconfig: this file alone instead of KUBECONFIG or ~/.kube/config
  std::string context{};     // --context: instead of current-context; it must exist
  // The context's members: --cluster and --user name entries that must exist; -n/--namespace.
  std::string cluster{};
  std::string user{};
  std::string namespace_{};
  // The cluster's members. --server also clears the kubeconfig's tls-server-name;
  // --certificate-authority and --insecure-skip-tls-verify replace all three trust settings.
  std::string server{};
  std::string tls_server_name{};
  std::string certificate_authority{};
  bool insecure_skip_tls_verify = false;
  // The user's members (--client-certificate, --client-key, --token, --as, --as-uid, --as-group).
  std::string client_certificate{};
  std::string client_key{};
  std::string token{};
  std::string impersonate{};
  std::string impersonate_uid{};
  std::vector<std::string> impersonate_groups{};
  // --request-timeout: how long a request may take, in kubectl's form ("0": no limit).
  std::string request_timeout = "0";
};

// --request-timeout: whole seconds ("30"), or a number with a unit ("1m", "500ms"); zero for
// no limit. Refuses anything else with kubectl's message.
errors::Result<std::chrono::milliseconds> ParseRequestTimeout(const std::string& text);

}  // namespace orx::kube::client
