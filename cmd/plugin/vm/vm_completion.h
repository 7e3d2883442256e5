// Shell completion of the names web-console and kubectl's connection flags take: machine names,
// namespaces, and the kubeconfig's contexts, clusters and users.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/kube/client/client_config.h"

namespace orx::vm {

// The names of the machines in the namespace of `loader`'s context that start with
// `to_complete`, each with its power state as the description ("web-1\tPoweredOn"), asked of the
// cluster for at most `limit`, reading and decoding included; names that are not object names
// are left out, and at most cli::kMaxCompletionCandidates are offered. Any failure (no
// kubeconfig, no cluster, no rights, too slow, a list over 8 MiB) offers nothing, and nothing is
// printed: the shell is asking, not the user.
std::vector<std::string> CompleteVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete);

// The namespaces that start with `to_complete` among those the kubeconfig's contexts name and
// those the cluster lists within `limit`, sorted and without repeats; only valid namespace names.
std::vector<std::string> CompleteNamespaces(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                            const std::string& to_complete);

// The names of the kubeconfig's contexts, clusters or users.
enum class KubeconfigEntry { kContext, kCluster, kUser };
std::vector<std::string> CompleteKubeconfigNames(kube::client::ClientConfigLoader& loader, KubeconfigEntry entry);

}  // namespace orx::vm
