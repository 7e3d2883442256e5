// Kubeconfig decoding on any bytes: a Config or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kube/loading/kubeconfig_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto config =
      orx::kube::loading::ParseKubeconfig(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!config && config.error().message().empty()) __builtin_trap();
  return 0;
}
