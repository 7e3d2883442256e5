// The VirtualMachineWebConsoleRequest resource: the requester names a machine and hands in an
// RSA public key; the cluster answers in status with the console URL encrypted to that key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

// Both members are always written, even when empty.
struct VirtualMachineWebConsoleRequestSpec {
  std::string name;        // the machine, in the request's namespace
  std::string public_key;  // PEM text

  bool operator==(const VirtualMachineWebConsoleRequestSpec&) const = default;
};

struct VirtualMachineWebConsoleRequestStatus {
  std::string response;                        // Base64 ciphertext of the URL; left out when empty
  std::optional<text::TimePoint> expiry_time;  // written as null when unset
  std::string proxy_addr;                      // left out when empty

  bool operator==(const VirtualMachineWebConsoleRequestStatus&) const = default;
};

struct VirtualMachineWebConsoleRequest {
  std::string kind = kKindVirtualMachineWebConsoleRequest;
  std::string api_version = kGroupVersion;
  ObjectMeta metadata;
  VirtualMachineWebConsoleRequestSpec spec;
  VirtualMachineWebConsoleRequestStatus status;

  bool operator==(const VirtualMachineWebConsoleRequest&) const = default;
};

struct VirtualMachineWebConsoleRequestList {
  std::string kind = kKindVirtualMachineWebConsoleRequestList;
  std::string api_version = kGroupVersion;
  ListMeta metadata;
  // Always written: null when absent, which stays distinct from an empty list.
  std::optional<std::vector<VirtualMachineWebConsoleRequest>> items;

  bool operator==(const VirtualMachineWebConsoleRequestList&) const = default;
};

void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestSpec* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestSpec& in);
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestStatus* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestStatus& in);
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequest* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequest& in);
void ReadJson(text::JsonRecordReader& r, VirtualMachineWebConsoleRequestList* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineWebConsoleRequestList& in);

}  // namespace orx::api::v1alpha2
