#include "api/v1alpha2/virtual_machine.h"

#include "api/v1alpha2/envelope.h"

namespace orx::api::v1alpha2 {

using common::ObjectReader;
using common::PutArray;
using common::PutInt;
using common::PutString;

namespace {

void PutObject(Json& j, const char* key, const std::optional<Json>& value) {
  if (value) j[key] = *value;
}

}  // namespace

Json ToJson(const VirtualMachineSpec& spec) {
  Json j = Json::object();
  PutString(j, "imageName", spec.image_name);
  PutString(j, "className", spec.class_name);
  PutString(j, "storageClass", spec.storage_class);
  PutObject(j, "bootstrap", spec.bootstrap);
  PutObject(j, "network", spec.network);
  PutString(j, "powerState", spec.power_state);
  PutString(j, "powerOffMode", spec.power_off_mode);
  PutString(j, "suspendMode", spec.suspend_mode);
  PutString(j, "nextRestartTime", spec.next_restart_time);
  PutString(j, "restartMode", spec.restart_mode);
  PutArray(j, "volumes", spec.volumes);
  PutObject(j, "readinessProbe", spec.readiness_probe);
  PutObject(j, "advanced", spec.advanced);
  PutObject(j, "reserved", spec.reserved);
  PutInt(j, "minHardwareVersion", spec.min_hardware_version);
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineSpec* out) {
  ObjectReader r(value, path);
  r.String("imageName", &out->image_name);
  r.String("className", &out->class_name);
  r.String("storageClass", &out->storage_class);
  r.OpaqueObject("bootstrap", &out->bootstrap);
  r.OpaqueObject("network", &out->network);
  r.String("powerState", &out->power_state);
  r.String("powerOffMode", &out->power_off_mode);
  r.String("suspendMode", &out->suspend_mode);
  r.String("nextRestartTime", &out->next_restart_time);
  r.String("restartMode", &out->restart_mode);
  r.OpaqueObjectArray("volumes", &out->volumes);
  r.OpaqueObject("readinessProbe", &out->readiness_probe);
  r.OpaqueObject("advanced", &out->advanced);
  r.OpaqueObject("reserved", &out->reserved);
  r.Int32("minHardwareVersion", &out->min_hardware_version);
  return r.status();
}

Json ToJson(const VirtualMachineStatus& status) {
  Json j = Json::object();
  if (status.image) j["image"] = common::ToJson(*status.image);
  if (status.class_) j["class"] = common::ToJson(*status.class_);
  PutString(j, "host", status.host);
  PutString(j, "powerState", status.power_state);
  PutArray(j, "conditions", status.conditions);
  PutObject(j, "network", status.network);
  PutString(j, "uniqueID", status.unique_id);
  PutString(j, "biosUUID", status.bios_uuid);
  PutString(j, "instanceUUID", status.instance_uuid);
  PutArray(j, "volumes", status.volumes);
  if (status.change_block_tracking) j["changeBlockTracking"] = *status.change_block_tracking;
  PutString(j, "zone", status.zone);
  if (status.last_restart_time) common::PutTime(j, "lastRestartTime", status.last_restart_time);
  PutInt(j, "hardwareVersion", status.hardware_version);
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachineStatus* out) {
  ObjectReader r(value, path);
  r.OptionalRecord("image", &out->image);
  r.OptionalRecord("class", &out->class_);
  r.String("host", &out->host);
  r.String("powerState", &out->power_state);
  r.OpaqueObjectArray("conditions", &out->conditions);
  r.OpaqueObject("network", &out->network);
  r.String("uniqueID", &out->unique_id);
  r.String("biosUUID", &out->bios_uuid);
  r.String("instanceUUID", &out->instance_uuid);
  r.OpaqueObjectArray("volumes", &out->volumes);
  r.OptionalBool("changeBlockTracking", &out->change_block_tracking);
  r.String("zone", &out->zone);
  r.Time("lastRestartTime", &out->last_restart_time);
  r.Int32("hardwareVersion", &out->hardware_version);
  return r.status();
}

Json ToJson(const VirtualMachine& vm) { return EnvelopeToJson(vm); }

errors::Status FromJson(const Json& value, const std::string& path, VirtualMachine* out) {
  return EnvelopeFromJson(value, path, out);
}

}  // namespace orx::api::v1alpha2
