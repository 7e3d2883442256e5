/*
 * Builds failure answers in two steps: one function per kind of failure fills an ApiError with
 * code, reason, message and details, and StatusBody turns that into the JSON document for the
 * client. The builders keep no state and send nothing themselves. Null details leave the field out
 * of the document, while an empty object is written as such.
 */
#include "tools/devcluster/api_status.h"

#include <fmt/format.h>

#include "tools/devcluster/client_files.h"

namespace orx::devcluster {
namespace {

// For virtualmachines this gives virtualmachines.vm.orx.dev, the form used in messages; the
// details carry the resource and the group apart.
std::string Qualified(const std::string& resource) { return fmt::format("{}.{}", resource, kGroup); }

Json Details(const std::string& resource, const std::string& name) {
  Json d = Json::object();
  if (!name.empty()) d["name"] = name;
  d["group"] = kGroup;
  // The kind field here holds the plural resource name, unlike Invalid, which puts the kind itself
  // there.
  d["kind"] = resource;
  return d;
}

}  // namespace

Json StatusBody(const ApiError& e) {
  Json body = Json::object();
  body["kind"] = "Status";
  body["apiVersion"] = "v1";
  body["metadata"] = Json::object();
  body["status"] = "Failure";
  body["message"] = e.message;
  body["reason"] = e.reason;
  if (!e.details.is_null()) body["details"] = e.details;
  body["code"] = e.code;
  return body;
}

ApiError NotFound(const std::string& resource, const std::string& name) {
  return {404, "NotFound", fmt::format("{} \"{}\" not found", Qualified(resource), name), Details(resource, name)};
}

ApiError Forbidden(const std::string& verb, const std::string& resource, const std::string& name,
                   const std::string& namespace_name) {
  // Without a name the subject is the bare resource, as for a list: virtualmachines.vm.orx.dev is
  // forbidden, followed by the user, the verb, the resource and either the namespace or the
  // cluster scope.
  std::string subject = name.empty() ? Qualified(resource) : fmt::format("{} \"{}\"", Qualified(resource), name);
  return {403, "Forbidden",
          fmt::format("{} is forbidden: User \"{}\" cannot {} resource \"{}\" in API group \"{}\" {}", subject,
                      kUserName, verb, resource, kGroup,
                      namespace_name.empty() ? std::string("at the cluster scope")
                                             : fmt::format("in the namespace \"{}\"", namespace_name)),
          Details(resource, name)};
}

ApiError AlreadyExists(const std::string& resource, const std::string& name) {
  return {409, "AlreadyExists", fmt::format("{} \"{}\" already exists", Qualified(resource), name),
          Details(resource, name)};
}

ApiError Invalid(const std::string& kind, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& causes) {
  std::string joined;
  Json list = Json::array();
  for (const auto& [field, message] : causes) {
    if (!joined.empty()) joined += ", ";
    joined += fmt::format("{}: {}", field, message);
    list.push_back(Json{{"reason", "FieldValueInvalid"}, {"message", message}, {"field", field}});
  }
  // One cause reads a: b, while two read [a: b, c: d]; with none the list is empty and the message
  // ends after the colon.
  if (causes.size() > 1) joined = "[" + joined + "]";
  Json details = Json::object();
  if (!name.empty()) details["name"] = name;
  details["group"] = kGroup;
  details["kind"] = kind;
  details["causes"] = list;
  return {422, "Invalid", fmt::format("{}.{} \"{}\" is invalid: {}", kind, kGroup, name, joined), details};
}

ApiError BadRequest(const std::string& message) { return {400, "BadRequest", message, Json()}; }

ApiError InternalError(const std::string& message) {
  return {500, "InternalError", fmt::format("Internal error occurred: {}", message),
          Json{{"causes", Json::array({Json{{"message", message}}})}}};
}

ApiError Unauthorized() { return {401, "Unauthorized", "Unauthorized", Json()}; }

ApiError MethodNotAllowed() {
  // The empty object is not null, so StatusBody writes details as {}, where a default Json would
  // drop the field.
  return {405, "MethodNotAllowed", "the server does not allow this method on the requested resource", Json::object()};
}

ApiError UnsupportedMediaType(const std::string& content_type) {
  return {415, "UnsupportedMediaType",
          fmt::format(
              "the body of the request was in an unknown format ({}) - accepted media types include: application/json",
              content_type),
          Json()};
}

ApiError Expired(const std::string& message) { return {410, "Expired", message, Json()}; }

ApiError PathNotFound() {
  return {404, "NotFound", "the server could not find the requested resource", Json::object()};
}

ApiError InjectedFault(int code, const std::string& verb, const std::string& resource, const std::string& name,
                       const std::string& namespace_name) {
  // The verb matters only for 403, and the name decides between two answers for 404: a collection
  // request gets the path message, a named one the object's. A code other than these three, 500
  // included, ends as an internal error with code 500.
  if (code == 401) return Unauthorized();
  if (code == 403) return Forbidden(verb, resource, name, namespace_name);
  if (code == 404) return name.empty() ? PathNotFound() : NotFound(resource, name);
  return InternalError("injected fault");
}

}  // namespace orx::devcluster
