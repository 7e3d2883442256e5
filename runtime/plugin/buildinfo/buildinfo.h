// Values fixed when the program is built.
#pragma once

#include <string>

namespace orx::buildinfo {

// The plugin's version ("v8.0.3") and the short commit id it was built from (empty outside a
// git checkout).
extern const std::string Version;
extern const std::string SHA;

// The version under which the build records the plugin runtime library; may be empty.
const std::string& RuntimeVersion();
// The processor architecture the program was built for: "amd64", "arm64", ...
const std::string& BinaryArch();

}  // namespace orx::buildinfo
