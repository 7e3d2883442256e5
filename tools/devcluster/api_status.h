// Failure answers in the form the Kubernetes API server writes them: a Status object with
// kind, apiVersion v1, status Failure, message, reason, details and code.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orx::devcluster {

using Json = nlohmann::ordered_json;

inline constexpr const char* kGroup = "vm.orx.dev";
inline constexpr const char* kVersion = "v1alpha2";
inline constexpr const char* kGroupVersion = "vm.orx.dev/v1alpha2";
inline constexpr const char* kMachines = "virtualmachines";
inline constexpr const char* kRequests = "virtualmachinewebconsolerequests";

struct ApiError {
  int code = 500;
  std::string reason;
  std::string message;
  Json details;  // null when the answer carries none
};

Json StatusBody(const ApiError& error);

// `resource` is the plural ("virtualmachines"); `name` may be empty for collection requests.
ApiError NotFound(const std::string& resource, const std::string& name);
ApiError Forbidden(const std::string& verb, const std::string& resource, const std::string& name,
                   const std::string& namespace_name);
ApiError AlreadyExists(const std::string& resource, const std::string& name);
// `kind` as in "VirtualMachineWebConsoleRequest"; one cause per invalid field.
ApiError Invalid(const std::string& kind, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& causes);
ApiError BadRequest(const std::string& message);
ApiError InternalError(const std::string& message);
ApiError Unauthorized();
ApiError MethodNotAllowed();
ApiError UnsupportedMediaType(const std::string& content_type);
ApiError Expired(const std::string& message);
ApiError PathNotFound();
// The answer of an injected route fault with the given code (401, 403, 404 or 500).
ApiError InjectedFault(int code, const std::string& verb, const std::string& resource, const std::string& name,
                       const std::string& namespace_name);

}  // namespace orx::devcluster
