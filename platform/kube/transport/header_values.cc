#include "platform/kube/transport/header_values.h"

#include <fmt/format.h>

#include <cstring>

#include "platform/text/quote.h"

namespace orx::kube::transport {

bool IsValidHeaderValue(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

errors::Status CheckHeaderValues(std::string_view bearer_token, const Impersonation& impersonate) {
  auto check = [](std::string_view value, std::string_view what) -> errors::Status {
    if (IsValidHeaderValue(value)) return {};
    return errors::Fail(fmt::format("the {} contains characters that cannot be sent in an HTTP header", what));
  };
  if (auto s = check(bearer_token, "token"); !s) return s;
  if (auto s = check(impersonate.user, "impersonated user (as)"); !s) return s;
  if (auto s = check(impersonate.uid, "impersonated uid (as-uid)"); !s) return s;
  for (const auto& g : impersonate.groups) {
    if (auto s = check(g, "impersonated group (as-groups)"); !s) return s;
  }
  for (const auto& [key, values] : impersonate.extra) {
    for (const auto& v : values) {
      if (auto s = check(v, fmt::format("impersonated extra {} (as-user-extra)", text::Quote(key))); !s) return s;
    }
  }
  return {};
}

std::string EscapeHeaderKey(std::string_view key) {
  static constexpr const char* kTokenSymbols = "!#$&'*+-.^_`|~";
  std::string out;
  for (unsigned char c : key) {
    bool token = std::isalnum(c) || (c != 0 && std::strchr(kTokenSymbols, c) != nullptr);
    if (token && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

}  // namespace orx::kube::transport
