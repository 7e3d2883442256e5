// Client configuration decoding on any bytes: a record or an error, never a crash; a record,
// written as YAML again, decodes to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/config/client_config_decode.h"
#include "runtime/config/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  auto document = yaml::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  auto decoded = config::DecodeClientConfig(config::prepareClientConfigNode(*document));
  if (!decoded) return 0;
  (void)decoded->GetAllActiveContextsMap();
  auto text = config::ToYaml(*decoded);
  if (!text) std::abort();
  auto again = yaml::Parse(*text, {.max_bytes = 64u << 20});
  if (!again) std::abort();
  auto back = config::DecodeClientConfig(*again);
  if (!back || !(*back == *decoded)) std::abort();
  return 0;
}
