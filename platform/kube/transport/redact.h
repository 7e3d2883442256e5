// Keeps credentials out of messages: the user information of URLs is masked.
#pragma once

#include <string>
#include <string_view>

namespace orx::kube::transport {

// Every "scheme://user:password@host" in the text becomes "scheme://xxxxx@host"; the rest of the
// text is unchanged.
std::string RedactURLCredentials(std::string_view text);

}  // namespace orx::kube::transport
