// The YAML layer on any bytes: reading never crashes, and a document it reads, written out
// again, holds no bare YAML 1.1 line break and reads back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/yaml/emit.h"
#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "platform/yaml/scalar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  auto document = yaml::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document || !document->root) return 0;
  auto tree = yaml::ToJson(*document->root);
  if (!tree) return 0;
  yaml::EmitOptions options;
  options.must_quote = [](std::string_view s) { return s.empty() || !yaml::PlainScalarIsText(s); };
  std::string text = yaml::Emit(nlohmann::ordered_json(*tree), options);
  // What a YAML 1.1 reader takes for a line break, or a stream's start, is never written bare.
  for (std::string_view bare : {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xef\xbb\xbf"}) {
    if (text.find(bare) != std::string::npos) std::abort();
  }
  auto again = yaml::Parse(text, {.max_bytes = 64u << 20});
  if (!again || !again->root) std::abort();
  auto back = yaml::ToJson(*again->root);
  if (!back || *back != *tree) std::abort();
  return 0;
}
