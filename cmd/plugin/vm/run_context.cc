/*
 * Parses the limit overrides once, when the context is constructed, and creates the kubeconfig
 * loader lazily from the context's environment and overrides.
 */
#include "cmd/plugin/vm/run_context.h"

#include <charconv>

#include "runtime/plugin/plugin.h"

namespace orx::vm {

namespace {

bool ParseDuration(std::string_view text, std::chrono::milliseconds& out) {
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || n < 0) return false;
  // What follows the digits must be exactly a unit: "300ms" leaves "ms", while "300" leaves
  // nothing and is refused.
  std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  // A bound far beyond any test's, so that no deadline made from it can overflow.
  if (unit == "ms" && n <= 1'000'000'000) {
    out = std::chrono::milliseconds(n);
  } else if (unit == "s" && n <= 1'000'000) {
    out = std::chrono::seconds(n);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Entries are applied left to right, so the last of two with the same key wins. In
// "watch=300ms,stall=1" the second has no unit, so stall keeps its 30 seconds. Spaces are not
// trimmed, and unknown keys change nothing.
Limits ParseLimits(std::string_view text) {
  Limits limits;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view entry = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = entry.substr(0, eq);
    std::chrono::milliseconds value{};
    if (!ParseDuration(entry.substr(eq + 1), value)) continue;
    if (key == "watch") limits.watch = value;
    if (key == "stall") limits.stall = value;
    if (key == "request") limits.request = value;
    if (key == "lookup") limits.lookup = value;
    if (key == "completion") limits.completion = value;
  }
  return limits;
}

RunContext::RunContext(const boundary::Process& process)
    : process(process), limits(ParseLimits(process.env.Get("ORX_VM_TEST_LIMITS"))) {}

bool RunContext::ProgressHidden() const { return !output.empty() && plugin::Loglevel <= 0 && kubectl_verbosity <= 0; }

kube::client::ClientConfigLoader& RunContext::loader() const {
  // Built once, so overrides must be complete before the first call; later calls return the same
  // object.
  if (!loader_) loader_.emplace(process.env, overrides);
  return *loader_;
}

}  // namespace orx::vm
