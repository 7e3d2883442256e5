// Reading a list answer of the API server ("VirtualMachineList", "NamespaceList") for shell
// completion: only what becomes a candidate is kept, as the document streams through a reader,
// so that a list of any length costs time but no memory, and its time is bounded too.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orx::vm {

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
