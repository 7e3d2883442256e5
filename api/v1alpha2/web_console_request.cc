#include "api/v1alpha2/web_console_request.h"

#include "api/v1alpha2/envelope.h"

namespace orx::api::v1alpha2 {

using common::ObjectReader;

Json ToJson(const VirtualMachineWebConsoleRequestSpec& spec) {
  return Json{{"name", spec.name}, {"publicKey", spec.public_key}};
}

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineWebConsoleRequestSpec* out) {
  ObjectReader r(value, path);
  r.String("name", &out->name);
  r.String("publicKey", &out->public_key);
  return r.status();
}

Json ToJson(const VirtualMachineWebConsoleRequestStatus& status) {
  Json j = Json::object();
  common::PutString(j, "response", status.response);
  common::PutTime(j, "expiryTime", status.expiry_time);
  common::PutString(j, "proxyAddr", status.proxy_addr);
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineWebConsoleRequestStatus* out) {
  ObjectReader r(value, path);
  r.String("response", &out->response);
  r.Time("expiryTime", &out->expiry_time);
  r.String("proxyAddr", &out->proxy_addr);
  return r.status();
}

Json ToJson(const VirtualMachineWebConsoleRequest& request) { return EnvelopeToJson(request); }

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineWebConsoleRequest* out) {
  return EnvelopeFromJson(value, path, out);
}

Json ToJson(const VirtualMachineWebConsoleRequestList& list) {
  Json j = Json::object();
  common::PutString(j, "kind", list.kind);
  common::PutString(j, "apiVersion", list.api_version);
  j["metadata"] = ToJson(list.metadata);
  if (list.items) {
    Json items = Json::array();
    for (const auto& item : *list.items) items.push_back(ToJson(item));
    j["items"] = std::move(items);
  } else {
    j["items"] = nullptr;
  }
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineWebConsoleRequestList* out) {
  ObjectReader r(value, path);
  r.String("kind", &out->kind);
  r.String("apiVersion", &out->api_version);
  r.Record("metadata", &out->metadata);
  r.OptionalRecords("items", &out->items);
  return r.status();
}

}  // namespace orx::api::v1alpha2
