// Text from the API server and credential plugins: decoded as JSON, as watch events and as a
// resource. Whatever decodes must survive every walk the program makes over a tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/virtual_machine.h"
#include "api/v1alpha2/web_console_request.h"
#include "platform/kube/rest/watch_event.h"
#include "platform/text/json.h"
#include "platform/text/json_decode.h"

namespace {

using namespace orx;

void CheckTree(const nlohmann::json& plain, const nlohmann::ordered_json& ordered) {
  // Decoded strings are UTF-8, so the library's own encoder must not throw.
  auto again = text::DecodeJson(plain.dump());
  if (!again || *again != plain) std::abort();
  nlohmann::ordered_json copy = ordered;
  (void)text::JsonCompact(copy);
  (void)text::JsonIndent(plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto plain = text::DecodeJson(input);
  auto ordered = text::DecodeOrderedJson(input);
  if (plain.has_value() != ordered.has_value()) std::abort();
  if (plain) CheckTree(*plain, *ordered);

  (void)api::v1alpha2::Decode<api::v1alpha2::VirtualMachineWebConsoleRequest>(input);
  (void)api::v1alpha2::Decode<api::v1alpha2::VirtualMachine>(input);

  kube::rest::LineSplitter splitter(1 << 20);
  std::vector<std::string> lines;
  splitter.Feed(input, lines);
  for (const auto& line : lines) {
    auto event = kube::rest::DecodeWatchEvent(line);
    if (!event) continue;
    kube::rest::WatchEvent copy = *event;
    if (auto map = kube::rest::ObjectToMap(copy)) (void)text::JsonCompact(*map);
  }
  return 0;
}
