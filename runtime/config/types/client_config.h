// The host tool's client configuration as a record, with the queries plugins run over it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/error.h"
#include "runtime/config/types/context.h"
#include "runtime/config/types/context_type.h"
#include "runtime/config/types/options.h"

namespace orx::config::types {

using ActiveContextMap = std::map<ContextType, ContextPtr>;

struct ClientConfig {
  std::vector<ContextPtr> contexts;                    // file order; entries are never null when read
  std::map<ContextType, std::string> current_context;  // context name by type
  std::optional<ClientOptions> client_options;
  std::optional<CoreCliOptions> cli;
  std::vector<Cert> certs;

  // Contexts compare by value, not by pointer.
  bool operator==(const ClientConfig& other) const;

  // The first context with exactly this name; "could not find context %q" otherwise.
  errors::Result<ContextPtr> GetContext(std::string_view name) const;
  bool HasContext(std::string_view name) const;
  // The context that current_context names for the type. Its own context_type is not checked.
  errors::Result<ContextPtr> GetActiveContext(const ContextType& type) const;
  // The active context of each supported type that has one; types without one are left out.
  ActiveContextMap GetAllActiveContextsMap() const;
  // Names of the contexts in GetAllActiveContextsMap, in no promised order.
  std::vector<std::string> GetAllActiveContextsList() const;
  // Sets the type's current context, then checks that the context exists. The entry stays set
  // when the check fails. Only this record changes; nothing is written to disk.
  errors::Status SetActiveContext(const ContextType& type, std::string_view name);

  // The env settings; none when there are no client options or no env map.
  std::optional<EnvMap> GetEnvConfigurations() const;

  // "features.<plugin>.<feature>" into plugin and feature names.
  static errors::Result<std::pair<std::string, std::string>> SplitFeaturePath(std::string_view path);
  // Every plugin's feature map; the error "not found" when there are none.
  errors::Result<std::map<std::string, FeatureMap>> GetAllFeatureFlags() const;
  // True when the flag has a non-empty value, whatever the value says.
  bool IsFeatureFlagSet(std::string_view plugin, std::string_view feature) const;
  // The flag's value as a boolean; false without error when it is unset. An error means false.
  errors::Result<bool> IsConfigFeatureActivated(std::string_view path) const;

 private:
  const FeatureMap* FeatureMapOf(std::string_view plugin) const;
};

}  // namespace orx::config::types
