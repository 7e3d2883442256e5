#include "runtime/plugin/validate.h"

#include <fmt/core.h>

#include <vector>

#include "platform/text/ascii.h"
#include "platform/text/quote.h"

namespace orx::plugin {
namespace {

bool IsIdentChar(char c) { return text::IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// A decimal number without leading zero at s[i...]; advances i past it.
bool ConsumeNumber(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && text::IsDigit(s[i])) ++i;
  if (i == start) return false;
  return s[start] != '0' || i - start == 1;
}

// Dot-separated identifiers up to the end or the given stop character; numeric identifiers
// must not have leading zeros when `numeric_strict` is set.
bool ConsumeIdentifiers(std::string_view s, std::size_t& i, char stop, bool numeric_strict) {
  while (true) {
    std::size_t start = i;
    bool all_digits = true;
    while (i < s.size() && s[i] != '.' && s[i] != stop) {
      if (!IsIdentChar(s[i])) return false;
      all_digits = all_digits && text::IsDigit(s[i]);
      ++i;
    }
    std::size_t len = i - start;
    if (len == 0) return false;
    if (numeric_strict && all_digits && len > 1 && s[start] == '0') return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      continue;
    }
    return true;
  }
}

}  // namespace

bool IsSemanticVersion(std::string_view s) {
  if (s.empty() || s[0] != 'v') return false;
  std::size_t i = 1;
  int numbers = 0;
  while (true) {
    if (!ConsumeNumber(s, i)) return false;
    ++numbers;
    if (i == s.size()) return true;
    if (s[i] == '.' && numbers < 3) {
      ++i;
      continue;
    }
    break;
  }
  // Pre-release and build parts only follow a full major.minor.patch.
  if (numbers != 3) return false;
  if (s[i] == '-') {
    ++i;
    if (!ConsumeIdentifiers(s, i, '+', true)) return false;
    if (i == s.size()) return true;
  }
  if (s[i] != '+') return false;
  ++i;
  return ConsumeIdentifiers(s, i, '\0', false) && i == s.size();
}

errors::Status ValidatePlugin(const PluginDescriptor& d) {
  // The builder plugin is assembled by the host tool itself and carries no metadata.
  if (d.Name == "builder") return {};
  const std::string name = text::Quote(d.Name);
  std::vector<errors::Error> faults;
  if (d.Name.empty()) faults.emplace_back("plugin name cannot be empty");
  if (d.Version.empty()) faults.emplace_back(fmt::format("plugin {}: version cannot be empty", name));
  if (d.Version != "dev" && !IsSemanticVersion(d.Version)) {
    faults.emplace_back(
        fmt::format("plugin {}: version {} is not a valid semantic version", name, text::Quote(d.Version)));
  }
  if (d.Description.empty()) {
    faults.emplace_back(fmt::format("plugin {}: description cannot be empty", name));
  }
  if (d.Group.empty()) faults.emplace_back(fmt::format("plugin {}: group cannot be empty", name));
  if (faults.empty()) return {};
  return errors::Fail(errors::Join(faults));
}

void ApplyDefaultConfig(PluginDescriptor& d) {
  if (!d.PostInstallHook) d.PostInstallHook = [] { return errors::Status{}; };
}

}  // namespace orx::plugin
