// Feature flags live under clientOptions.features, addressed as "features.<plugin>.<feature>".
#include <fmt/format.h>

#include "platform/text/boolean.h"
#include "platform/text/quote.h"
#include "runtime/config/types/client_config.h"

namespace orx::config::types {

// Splits at every dot and keeps empty parts: "features.cluster.dual" gives ("cluster", "dual"),
// and "features.cluster." passes with an empty feature name. A plugin name holding a dot cannot be
// addressed, since "features.a.b.c" makes four parts.
errors::Result<std::pair<std::string, std::string>> ClientConfig::SplitFeaturePath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    // The last part is pushed before this test, so a path without dots still yields one part.
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) {
    return errors::Fail(
        fmt::format("unable to parse feature name config parameter into three parts [{}]  (was expecting "
                    "features.<plugin>.<feature>)",
                    path));
  }
  if (parts[0] != "features") {
    return errors::Fail(fmt::format(
        "unsupported feature config path parameter [{}] (was expecting 'features.<plugin>.<feature>')", parts[0]));
  }
  // The parts are views into the caller's path; the strings built here are copies that outlive it.
  return std::pair<std::string, std::string>(parts[1], parts[2]);
}

// The pointer leads into client_options and is valid only while that plugin's entry stays in
// place. Null covers missing options, a missing feature map and an unknown plugin alike.
const FeatureMap* ClientConfig::FeatureMapOf(std::string_view plugin) const {
  if (!client_options || !client_options->features) return nullptr;
  auto it = client_options->features->find(std::string(plugin));
  return it == client_options->features->end() ? nullptr : &it->second;
}

errors::Result<std::map<std::string, FeatureMap>> ClientConfig::GetAllFeatureFlags() const {
  if (!client_options || !client_options->features) return errors::Fail("not found");
  return *client_options->features;
}

bool ClientConfig::IsFeatureFlagSet(std::string_view plugin, std::string_view feature) const {
  const FeatureMap* flags = FeatureMapOf(plugin);
  if (flags == nullptr) return false;
  auto it = flags->find(std::string(feature));
  return it != flags->end() && !it->second.empty();
}

errors::Result<bool> ClientConfig::IsConfigFeatureActivated(std::string_view path) const {
  auto names = SplitFeaturePath(path);
  // The path is checked before the flags are looked at, so a malformed one is an error even when
  // no features are configured.
  if (!names) return errors::Fail(names.error());
  const FeatureMap* flags = FeatureMapOf(names->first);
  if (flags == nullptr) return false;
  auto it = flags->find(names->second);
  // An empty value has to return before ParseBool, which would otherwise decide what it means;
  // here it counts as unset.
  if (it == flags->end() || it->second.empty()) return false;
  auto value = text::ParseBool(it->second);
  if (!value) {
    return errors::Fail(fmt::format("error converting {} entry '{}' to boolean value: parsing {}: invalid syntax", path,
                                    text::Printable(it->second), text::Quote(it->second)));
  }
  return *value;
}

}  // namespace orx::config::types
