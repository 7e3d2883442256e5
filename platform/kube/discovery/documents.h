// The discovery documents as the server sends them and as the cache shared with kubectl keeps
// them. The classic form is an APIVersions at /api, an APIGroupList at /apis and an
// APIResourceList per group version; the aggregated form (apidiscovery.k8s.io v2 and v2beta1) is
// one APIGroupDiscoveryList at each of /api and /apis that holds every version's resources, and
// is turned here into the classic documents the cache holds.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kube/discovery/api_types.h"

namespace orx::kube::discovery {

// What to ask /api and /apis for: the aggregated form, else plain JSON.
inline constexpr std::string_view kAcceptDiscovery =
    "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList,"
    "application/json;g=apidiscovery.k8s.io;v=v2beta1;as=APIGroupDiscoveryList,application/json";

// Whether an answer's Content-Type is the aggregated form, in either version; its parameters may
// come in any order, with others among them.
bool IsAggregatedDiscovery(std::string_view content_type);

// An APIGroupList; nothing when the text is not one. A member of another form than the standard
// client reads makes it none, as it does for the standard client.
std::optional<std::vector<APIGroup>> DecodeGroups(std::string_view text);
std::optional<std::vector<APIGroup>> ReadGroups(const nlohmann::ordered_json& doc);
// An APIResourceList; nothing when the text is not one.
std::optional<std::vector<APIResource>> DecodeResources(std::string_view text);
std::optional<std::vector<APIResource>> ReadResources(const nlohmann::ordered_json& doc);
// The versions of an APIVersions (/api); nothing when the text is not one.
std::optional<std::vector<std::string>> DecodeVersions(std::string_view text);

struct AggregatedDiscovery {
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();  // APIGroup entries, in order
  // Each current group version with its APIResourceList, in the document's order.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> lists;
  // Group versions the server marks stale (an aggregated server that did not answer): left out
  // of the groups, as kubectl leaves them out.
  std::vector<std::string> stale;
};

// An APIGroupDiscoveryList turned into the classic documents; nothing when the text is not one.
std::optional<AggregatedDiscovery> DecodeAggregated(std::string_view text);

}  // namespace orx::kube::discovery
