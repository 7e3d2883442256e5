// URLs as the console response and kubeconfigs carry them: parsing never crashes, a host that
// parses is plain ASCII, and an escaped path segment reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = net::ParseUrl(input)) {
    // A host that parses is printable ASCII, whatever the input held.
    for (unsigned char c : url->host) {
      if (c <= 0x20 || c >= 0x7f) std::abort();
    }
    (void)url->Hostname();
    (void)url->Port();
    (void)net::IsHostPort(url->host);
    (void)net::BracketIPv6(url->Hostname());
  }
  (void)net::IsHostPort(input);
  (void)net::QueryEscape(input);
  (void)net::EncodeQuery({{std::string(input), std::string(input)}, {"", ""}});
  // An escaped segment must read back as the bytes it came from.
  std::string segment(input);
  auto escaped = net::ParseUrl("https://h/" + net::PathEscape(segment));
  if (!escaped || escaped->path != "/" + segment) std::abort();
  return 0;
}
