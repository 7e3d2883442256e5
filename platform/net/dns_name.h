// The lower-case DNS names of RFC 1123 that Kubernetes gives its objects and namespaces.
#pragma once

#include <string_view>

namespace orx::net {

// 1 to 63 of a-z, 0-9 and "-", starting and ending with a letter or digit.
bool IsDns1123Label(std::string_view s);
// Labels joined by ".", 253 characters at most: the form of most object names.
bool IsDns1123Subdomain(std::string_view s);

}  // namespace orx::net
