// Durations as flags and limits give them: parsing never overflows, and whatever a limit reads as,
// a deadline made from it lies ahead, never in the past.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kube/client/overrides.h"
#include "platform/text/duration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (auto d = text::ParseDuration(input)) {
    auto back = text::ParseDuration(text::FormatDuration(*d));
    if (!back || *back != *d) std::abort();
  }
  auto limit = kube::client::ParseRequestTimeout(input);
  if (!limit) return 0;
  if (limit->count() < 0 || limit->count() > std::chrono::nanoseconds::max().count() / 1'000'000) std::abort();
  const auto now = std::chrono::steady_clock::now();
  if (text::DeadlineAfter(now, *limit) < now) std::abort();
  return 0;
}
