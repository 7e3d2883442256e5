// Shell completion of the names web-console and kubectl's connection flags take: machine names,
// namespaces, and the kubeconfig's contexts, clusters and users. The cluster's list answers
// ("VirtualMachineList", "NamespaceList") are read keeping only what becomes a candidate, as the
// document streams through a reader, so that a list of any length costs time but no memory, and
// its time is bounded too.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Which items of a list answer become candidates, and how long reading it may take.
struct CandidateQuery {
  std::string prefix;  // what the user typed of the name
  // The names that may be offered: the shell puts a candidate on the command line as it is.
  bool (*valid)(const std::string& name) = nullptr;
  // The member of the item (an object of it, and a text in that object) shown as the candidate's
  // description: {"spec", "powerState"}. None: names alone.
  std::optional<std::pair<std::string, std::string>> description;
  std::size_t max_candidates = 0;  // the reading stops once it has this many
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// "name" or "name\tdescription" for each item whose metadata.name starts with the prefix and is
// valid, in the list's order. The description is outside text made printable, tabs included,
// and at most 64 bytes. Nothing when the document is not JSON or the deadline passes first.
std::optional<std::vector<std::string>> ListCandidates(std::string_view body, const CandidateQuery& query);

}  // namespace orx::vm
