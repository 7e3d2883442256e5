/*
 * Answers queries over a client configuration held in memory and changes which context is current.
 * The lookups build on each other: GetActiveContext turns a type into a name through
 * current_context and passes it to GetContext, and the bulk queries do this for each supported
 * type. Contexts come back as shared pointers to the record's own entries, so a change made
 * through one shows in the configuration.
 */
#include "runtime/config/types/client_config.h"

#include <fmt/format.h>

#include "platform/text/quote.h"

namespace orx::config::types {

bool ClientConfig::operator==(const ClientConfig& other) const {
  if (contexts.size() != other.contexts.size()) return false;
  for (std::size_t i = 0; i < contexts.size(); ++i) {
    const auto& a = contexts[i];
    const auto& b = other.contexts[i];
    // If either pointer is null, the pointers themselves are compared, so two nulls match and
    // nothing null is dereferenced.
    if (!a || !b ? a != b : !(*a == *b)) return false;
  }
  return current_context == other.current_context && client_options == other.client_options && cli == other.cli &&
         certs == other.certs;
}

errors::Result<ContextPtr> ClientConfig::GetContext(std::string_view name) const {
  for (const auto& ctx : contexts) {
    if (ctx && ctx->name == name) return ctx;
  }
  return errors::Fail(fmt::format("could not find context {}", text::Quote(name)));
}

bool ClientConfig::HasContext(std::string_view name) const { return GetContext(name).has_value(); }

errors::Result<ContextPtr> ClientConfig::GetActiveContext(const ContextType& type) const {
  auto it = current_context.find(type);
  // An empty name counts the same as no entry.
  if (it == current_context.end() || it->second.empty()) {
    return errors::Fail(fmt::format("no current context set for type {}", text::Quote(type)));
  }
  auto ctx = GetContext(it->second);
  if (!ctx) return errors::Fail("unable to get current context: " + ctx.error().message());
  return ctx;
}

ActiveContextMap ClientConfig::GetAllActiveContextsMap() const {
  ActiveContextMap active;
  for (const auto& type : SupportedContextTypes) {
    // The error is dropped, so a type whose named context does not exist is left out too.
    if (auto ctx = GetActiveContext(type)) active.emplace(type, *ctx);
  }
  return active;
}

std::vector<std::string> ClientConfig::GetAllActiveContextsList() const {
  std::vector<std::string> names;
  // No null check is needed, as GetContext skips null entries. A context that is current for two
  // types is listed twice.
  for (const auto& [type, ctx] : GetAllActiveContextsMap()) names.push_back(ctx->name);
  return names;
}

errors::Status ClientConfig::SetActiveContext(const ContextType& type, std::string_view name) {
  current_context[type] = std::string(name);
  if (auto ctx = GetContext(name); !ctx) return errors::Fail(ctx.error());
  return {};
}

std::optional<EnvMap> ClientConfig::GetEnvConfigurations() const {
  if (!client_options) return std::nullopt;
  return client_options->env;
}

}  // namespace orx::config::types
