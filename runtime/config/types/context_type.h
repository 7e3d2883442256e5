// The kinds of context the host tool knows.
#pragma once

#include <string>
#include <vector>

namespace orx::config::types {

// Free text in the file; only the supported types ever count as active.
using ContextType = std::string;

inline const ContextType kContextTypeKubernetes = "kubernetes";
// A cloud portal endpoint.
inline const ContextType kContextTypeBrevant = "brevant";

// The types that can have an active context, in the order they are looked up.
inline const std::vector<ContextType> SupportedContextTypes = {kContextTypeKubernetes, kContextTypeBrevant};

}  // namespace orx::config::types
