// The wire form of the VirtualMachine resource.
#include "api/v1alpha2/virtual_machine.h"

#include <gtest/gtest.h>

#include "api/v1alpha2/codec.h"

namespace orx::api::v1alpha2 {
namespace {

// Pins the JSON text of a virtual machine by decoding bodies, encoding objects and comparing the
// outcome with literals. This text carries every spec and status member in the order the codec
// writes them, without spaces and with times in UTC, so it serves as both the input and the
// expected output of the round trip. The other tests take small bodies, each aimed at one rule:
// omission, unknown members, the power state, type faults and null.
constexpr const char* kFullMachine =
    R"({"kind":"VirtualMachine","apiVersion":"vm.orx.dev/v1alpha2",)"
    R"("metadata":{"name":"vm1","namespace":"ns","uid":"u","resourceVersion":"5","creationTimestamp":"2025-01-01T00:00:00Z"},)"
    R"("spec":{"imageName":"img","className":"small","storageClass":"fast",)"
    R"("bootstrap":{"cloudInit":{"rawCloudConfig":{"key":"user-data"}}},"network":{"hostName":"h","interfaces":[{"name":"eth0"}]},)"
    R"("powerState":"PoweredOn","powerOffMode":"TrySoft","suspendMode":"Hard","nextRestartTime":"now","restartMode":"Soft",)"
    R"("volumes":[{"name":"root"}],"readinessProbe":{"tcpSocket":{"port":22}},"advanced":{},"reserved":{"x":1},)"
    R"("minHardwareVersion":21},)"
    R"("status":{"image":{"apiVersion":"vm.orx.dev/v1alpha2","kind":"VirtualMachineImage","name":"img"},)"
    R"("class":{"apiVersion":"","kind":"","name":""},"host":"esx1","powerState":"PoweredOn",)"
    R"("conditions":[{"type":"Ready","status":"True"}],"network":{"primaryIP4":"10.0.0.2"},"uniqueID":"vm-1",)"
    R"("biosUUID":"b","instanceUUID":"i","volumes":[{"name":"root","attached":true}],"changeBlockTracking":false,)"
    R"("zone":"z1","lastRestartTime":"2025-01-02T03:04:05Z","hardwareVersion":21}})";

// A new spec or status member has to be added to the text above as well, at its place in the
// order, or this test does not cover it.
TEST(VirtualMachine, RoundTripsEveryMemberInTableOrder) {
  auto vm = Decode<VirtualMachine>(kFullMachine);
  ASSERT_TRUE(vm.has_value()) << vm.error().message();
  EXPECT_EQ(vm->spec.min_hardware_version, 21);
  EXPECT_EQ(vm->status.change_block_tracking, false);      // set, so written though false
  EXPECT_EQ(vm->status.class_, common::LocalObjectRef{});  // its members are written even when empty
  // Catches a member missing from the codec: decoding would ignore it as unknown and succeed, but
  // the text written back would lack it.
  EXPECT_EQ(Encode(*vm), kFullMachine);
}

TEST(VirtualMachine, EmptyMembersAreLeftOutButTheRecordsHeldByValueStay) {
  // kind and apiVersion come from the struct's default values. creationTimestamp is the one
  // metadata member written when unset, and spec and status shrink to {} but stay.
  EXPECT_EQ(Encode(VirtualMachine{}), R"({"kind":"VirtualMachine","apiVersion":"vm.orx.dev/v1alpha2",)"
                                      R"("metadata":{"creationTimestamp":null},"spec":{},"status":{}})");
}

// The unknown members sit at the top, in spec and in status, with nested arrays and nulls inside,
// so skipping must work at each level whatever the value holds. They are not stored, so encoding
// the machine again would lose them.
TEST(VirtualMachine, UnknownMembersAreIgnored) {
  auto vm = Decode<VirtualMachine>(
      R"({"kind":"VirtualMachine","future":[1,{"a":null}],"spec":{"powerState":"PoweredOff","newKnob":true},)"
      R"("status":{"newStatus":{"deep":[[]]}}})");
  ASSERT_TRUE(vm.has_value()) << vm.error().message();
  EXPECT_TRUE(vm->IsPoweredOff());
}

// Decoding accepts any string as a power state, so a different spelling is no error; it simply
// does not compare equal. The last case has spec on and status off, and gives false because only
// the desired state is consulted.
TEST(VirtualMachine, OnlyTheExactPoweredOffSpellingCounts) {
  struct Case {
    const char* body;
    bool off;
  };
  const Case cases[] = {
      {R"({"spec":{"powerState":"PoweredOff"}})", true},
      {R"({"spec":{"powerState":"poweredoff"}})", false},
      {R"({"spec":{"powerState":"POWEREDOFF"}})", false},
      {R"({"spec":{"powerState":"PoweredOn"}})", false},
      {R"({"spec":{}})", false},
      {R"({"spec":{"powerState":"PoweredOn"},"status":{"powerState":"PoweredOff"}})", false},
  };
  for (const auto& c : cases) {
    auto vm = Decode<VirtualMachine>(c.body);
    ASSERT_TRUE(vm.has_value()) << c.body;
    EXPECT_EQ(vm->IsPoweredOff(), c.off) << c.body;
  }
}

// Covers paths at several depths: "kind" at the top has no prefix, "status.image.name" goes
// through a nested record, and "spec.volumes[1]" counts items from zero.
TEST(VirtualMachine, WrongTypesFailWithTheMembersPath) {
  struct Case {
    const char* body;
    const char* want;
  };
  // 21.0 is refused although it is whole, and 2147483648 is one more than the largest 32-bit
  // value.
  const Case cases[] = {
      {R"({"spec":{"powerState":1}})", "spec.powerState: expected a string, found a number"},
      {R"({"spec":{"minHardwareVersion":"21"}})", "spec.minHardwareVersion: expected a 32-bit integer, found a string"},
      {R"({"spec":{"minHardwareVersion":21.0}})", "spec.minHardwareVersion: expected a 32-bit integer, found a number"},
      {R"({"spec":{"minHardwareVersion":2147483648}})", "spec.minHardwareVersion: expected a 32-bit integer"},
      {R"({"spec":{"bootstrap":[]}})", "spec.bootstrap: expected an object, found an array"},
      {R"({"spec":{"volumes":{}}})", "spec.volumes: expected an array, found an object"},
      {R"({"spec":{"volumes":[{"name":"a"},"b"]}})", "spec.volumes[1]: expected an object, found a string"},
      {R"({"status":{"image":{"name":5}}})", "status.image.name: expected a string, found a number"},
      {R"({"status":{"class":"small"}})", "status.class: expected an object, found a string"},
      {R"({"status":{"changeBlockTracking":"yes"}})", "status.changeBlockTracking: expected a boolean, found a string"},
      {R"({"status":{"conditions":[[]]}})", "status.conditions[0]: expected an object, found an array"},
      {R"({"status":{"lastRestartTime":"2025-13-01T00:00:00Z"}})", "status.lastRestartTime: parsing time"},
      {R"({"kind":["VirtualMachine"]})", "kind: expected a string, found an array"},
  };
  for (const auto& c : cases) {
    auto vm = Decode<VirtualMachine>(c.body);
    ASSERT_FALSE(vm.has_value()) << c.body;
    // The expected text need only occur within the message, so the time case does not depend on
    // how the parser words the rest.
    EXPECT_NE(vm.error().message().find(c.want), std::string::npos) << vm.error().message();
  }
}

// Covers null for strings, records, optional values, arrays and numbers, both at the top and
// inside spec and status.
TEST(VirtualMachine, NullReadsAsAbsentEverywhere) {
  auto vm = Decode<VirtualMachine>(
      R"({"kind":null,"metadata":null,"spec":{"powerState":null,"bootstrap":null,"volumes":null,"minHardwareVersion":null},)"
      R"("status":{"image":null,"changeBlockTracking":null,"lastRestartTime":null}})");
  ASSERT_TRUE(vm.has_value()) << vm.error().message();
  VirtualMachine empty;
  // A new machine starts with its kind and apiVersion filled in, but decoding overwrites them: the
  // null kind and the absent apiVersion both read as empty strings. Without these two clears the
  // comparison would fail.
  empty.kind.clear();
  empty.api_version.clear();
  EXPECT_EQ(*vm, empty);
}

}  // namespace
}  // namespace orx::api::v1alpha2
