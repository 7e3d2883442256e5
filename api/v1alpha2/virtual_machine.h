// The VirtualMachine resource. The plugin reads only spec.powerState; the nested records it
// never reads are kept as JSON objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/v1alpha2/common/local_object_ref.h"
#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

using VirtualMachinePowerState = std::string;
inline const VirtualMachinePowerState kVirtualMachinePoweredOn = "PoweredOn";
inline const VirtualMachinePowerState kVirtualMachinePoweredOff = "PoweredOff";
inline const VirtualMachinePowerState kVirtualMachineSuspended = "Suspended";

// How a power operation is carried out.
using VirtualMachinePowerOpMode = std::string;
inline const VirtualMachinePowerOpMode kVirtualMachinePowerOpModeHard = "Hard";
inline const VirtualMachinePowerOpMode kVirtualMachinePowerOpModeSoft = "Soft";
inline const VirtualMachinePowerOpMode kVirtualMachinePowerOpModeTrySoft = "TrySoft";

// Every member is left out when empty.
struct VirtualMachineSpec {
  std::string image_name;
  std::string class_name;
  std::string storage_class;
  std::optional<Json> bootstrap;
  std::optional<Json> network;
  VirtualMachinePowerState power_state;  // desired
  VirtualMachinePowerOpMode power_off_mode;
  VirtualMachinePowerOpMode suspend_mode;
  std::string next_restart_time;
  VirtualMachinePowerOpMode restart_mode;
  std::vector<Json> volumes;  // each an object with a name
  std::optional<Json> readiness_probe;
  std::optional<Json> advanced;
  std::optional<Json> reserved;
  std::int32_t min_hardware_version = 0;

  bool operator==(const VirtualMachineSpec&) const = default;
};

// Every member is left out when empty.
struct VirtualMachineStatus {
  std::optional<common::LocalObjectRef> image;
  std::optional<common::LocalObjectRef> class_;
  std::string host;
  VirtualMachinePowerState power_state;  // observed
  std::vector<Json> conditions;
  std::optional<Json> network;
  std::string unique_id;
  std::string bios_uuid;
  std::string instance_uuid;
  std::vector<Json> volumes;
  std::optional<bool> change_block_tracking;
  std::string zone;
  std::optional<text::TimePoint> last_restart_time;
  std::int32_t hardware_version = 0;

  bool operator==(const VirtualMachineStatus&) const = default;
};

struct VirtualMachine {
  std::string kind = kKindVirtualMachine;
  std::string api_version = kGroupVersion;
  ObjectMeta metadata;
  VirtualMachineSpec spec;
  VirtualMachineStatus status;

  // Only the exact "PoweredOff" of spec.powerState counts; the observed state is not read.
  bool IsPoweredOff() const { return spec.power_state == kVirtualMachinePoweredOff; }

  bool operator==(const VirtualMachine&) const = default;
};

void ReadJson(text::JsonRecordReader& r, VirtualMachineSpec* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineSpec& in);
void ReadJson(text::JsonRecordReader& r, VirtualMachineStatus* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineStatus& in);
void ReadJson(text::JsonRecordReader& r, VirtualMachine* out);
void WriteJson(text::JsonRecordWriter& w, const VirtualMachine& in);

}  // namespace orx::api::v1alpha2
