/*
 * Lists the spec and status members of a virtual machine once each, in templates that serve both
 * reading and writing. The overloads at the end pick the direction by passing a reader or a
 * writer, and the machine itself goes through the shared envelope members. The order of the calls
 * is the order of the members in the encoded text, so moving a line changes the wire form.
 */
#include "api/v1alpha2/virtual_machine.h"

#include "api/v1alpha2/envelope.h"

namespace orx::api::v1alpha2 {

namespace {

// Spec is deduced as const when writing, so the same member pointers suit both directions.
template <class Form, class Spec>
void SpecMembers(Form& f, Spec& spec) {
  f.String("imageName", &spec.image_name);
  f.String("className", &spec.class_name);
  f.String("storageClass", &spec.storage_class);
  // Held as an optional, so an empty object differs from an absent one: "advanced":{} is written
  // back as {}.
  f.OpaqueObject("bootstrap", &spec.bootstrap);
  f.OpaqueObject("network", &spec.network);
  f.String("powerState", &spec.power_state);
  f.String("powerOffMode", &spec.power_off_mode);
  f.String("suspendMode", &spec.suspend_mode);
  f.String("nextRestartTime", &spec.next_restart_time);
  f.String("restartMode", &spec.restart_mode);
  f.OpaqueObjectArray("volumes", &spec.volumes);
  f.OpaqueObject("readinessProbe", &spec.readiness_probe);
  f.OpaqueObject("advanced", &spec.advanced);
  f.OpaqueObject("reserved", &spec.reserved);
  // Zero is the unset value, so an explicit 0 in the input is not written back.
  f.Int32("minHardwareVersion", &spec.min_hardware_version);
}

template <class Form, class Status>
void StatusMembers(Form& f, Status& status) {
  f.OptionalRecord("image", &status.image);
  f.OptionalRecord("class", &status.class_);
  f.String("host", &status.host);
  f.String("powerState", &status.power_state);
  f.OpaqueObjectArray("conditions", &status.conditions);
  f.OpaqueObject("network", &status.network);
  f.String("uniqueID", &status.unique_id);
  f.String("biosUUID", &status.bios_uuid);
  f.String("instanceUUID", &status.instance_uuid);
  f.OpaqueObjectArray("volumes", &status.volumes);
  // An optional keeps false apart from absent, so a received false is written back.
  f.OptionalBool("changeBlockTracking", &status.change_block_tracking);
  f.String("zone", &status.zone);
  f.Time("lastRestartTime", &status.last_restart_time);
  f.Int32("hardwareVersion", &status.hardware_version);
}

}  // namespace

void ReadJson(text::JsonRecordReader& r, VirtualMachineSpec* out) { SpecMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineSpec& in) { SpecMembers(w, in); }
void ReadJson(text::JsonRecordReader& r, VirtualMachineStatus* out) { StatusMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachineStatus& in) { StatusMembers(w, in); }
void ReadJson(text::JsonRecordReader& r, VirtualMachine* out) { EnvelopeMembers(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const VirtualMachine& in) { EnvelopeMembers(w, in); }

}  // namespace orx::api::v1alpha2
