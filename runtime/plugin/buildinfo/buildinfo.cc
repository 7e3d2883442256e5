/*
 * Holds the build's values, taken from macros, as two global strings and two function-local
 * statics that are constructed on first call.
 */
#include "runtime/plugin/buildinfo/buildinfo.h"

#include "build_values.h"

namespace orx::buildinfo {

const std::string Version = ORX_BUILD_PLUGIN_VERSION;
const std::string SHA = ORX_BUILD_SHA;

const std::string& RuntimeVersion() {
  static const std::string v = ORX_BUILD_RUNTIME_VERSION;
  return v;
}

const std::string& BinaryArch() {
  static const std::string v = ORX_BUILD_BINARY_ARCH;
  return v;
}

}  // namespace orx::buildinfo
