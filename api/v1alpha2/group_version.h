// The API group and version of the virtual machine resources, and the names they go by.
#pragma once

#include <string>

namespace orx::api::v1alpha2 {

inline const std::string vmAPIGroup = "vm.orx.dev";
inline const std::string kVersion = "v1alpha2";
// The apiVersion member of every object of the group: "vm.orx.dev/v1alpha2".
inline const std::string kGroupVersion = vmAPIGroup + "/" + kVersion;

inline const std::string kKindVirtualMachine = "VirtualMachine";
inline const std::string kKindVirtualMachineWebConsoleRequest = "VirtualMachineWebConsoleRequest";
inline const std::string kKindVirtualMachineWebConsoleRequestList = "VirtualMachineWebConsoleRequestList";

// Resource names in request paths.
inline const std::string kResourceVirtualMachines = "virtualmachines";
inline const std::string kResourceVirtualMachineWebConsoleRequests = "virtualmachinewebconsolerequests";

}  // namespace orx::api::v1alpha2
