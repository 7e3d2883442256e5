/*
 * Picks one context out of a merged kubeconfig and resolves it to a cluster and a user, working on
 * copies so the loaded configuration stays unchanged. SelectCurrentContext first refuses unknown
 * names from the overrides, then tells an empty configuration from a broken one, and only then
 * looks up the entries. Overrides go onto each entry before its check, so the checks judge the
 * values that will be used. The checks append to one shared list of faults, and a non-empty list
 * at the end becomes one error.
 */
#include "platform/kube/client/context_selection.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/kube/transport/proxy.h"
#include "platform/text/quote.h"
#include "platform/text/words.h"

namespace orx::kube::client {

namespace {

using text::Printable;
using text::Quote;

// An empty path means the setting is absent and passes, so callers need not test first. access()
// checks with the real user ID and does not open the file.
void CheckReadable(std::vector<errors::Error>& faults, const std::string& path, std::string_view what,
                   std::string_view owner) {
  if (path.empty() || ::access(path.c_str(), R_OK) == 0) return;
  faults.push_back(errors::FromErrno(fmt::format("unable to read {} {} for {}", what, Printable(path), owner), errno));
}

void CheckCluster(std::vector<errors::Error>& faults, const std::string& name, const loading::Cluster& c) {
  std::string owner = fmt::format("cluster {}", Quote(name));
  if (c.server.empty()) faults.emplace_back(fmt::format("no server found for cluster {}", Quote(name)));
  if (!c.proxy_url.empty()) {
    if (auto s = transport::ValidateProxyURL(c.proxy_url); !s) {
      faults.emplace_back(fmt::format("invalid 'proxy-url' for cluster {}: {}", Quote(name), s.error().message()));
    }
  }
  // A path and inline data together are a fault, so selection fails rather than picking one.
  // ApplyClusterOverrides clears the inline data when it sets a path, so --certificate-authority
  // over a kubeconfig with inline data passes.
  if (!c.certificate_authority.empty() && !c.certificate_authority_data.empty()) {
    faults.emplace_back(
        fmt::format("certificate-authority-data and certificate-authority are both specified for {}. "
                    "certificate-authority-data will override.",
                    Printable(name)));
  }
  CheckReadable(faults, c.certificate_authority, "certificate-authority", owner);
}

void CheckExec(std::vector<errors::Error>& faults, const std::string& user_name, const loading::ExecConfig& e) {
  const std::string name = Printable(user_name);
  if (e.command.empty()) {
    faults.emplace_back(fmt::format("command must be specified for {} to use exec authentication plugin", name));
  }
  // The tests are chained so that an empty apiVersion gives one fault, the missing value, and not
  // a second one for being unsupported; interactiveMode below works the same way.
  if (e.api_version.empty()) {
    faults.emplace_back(fmt::format("apiVersion must be specified for {} to use exec authentication plugin", name));
  } else if (e.api_version != "client.authentication.k8s.io/v1" &&
             e.api_version != "client.authentication.k8s.io/v1beta1") {
    faults.emplace_back(fmt::format(
        "exec plugin of {}: apiVersion {} is not supported (use client.authentication.k8s.io/v1 or v1beta1)", name,
        Quote(e.api_version)));
  }
  for (const auto& var : e.env) {
    if (var.name.empty()) {
      faults.emplace_back(
          fmt::format("env variable name must be specified for {} to use exec authentication plugin", name));
    }
  }
  if (e.interactive_mode.empty()) {
    faults.emplace_back(
        fmt::format("interactiveMode must be specified for {} to use exec authentication plugin", name));
  } else if (e.interactive_mode != loading::kExecInteractiveNever &&
             e.interactive_mode != loading::kExecInteractiveIfAvailable &&
             e.interactive_mode != loading::kExecInteractiveAlways) {
    faults.emplace_back(fmt::format("invalid interactiveMode for {}: {}", name, Quote(e.interactive_mode)));
  }
}

void CheckUser(std::vector<errors::Error>& faults, const std::string& user_name, const loading::AuthInfo& u) {
  const std::string name = Printable(user_name);
  std::string owner = fmt::format("user {}", Quote(user_name));
  // Only token and basic authentication are counted as rivals; a client certificate or an exec
  // plugin may stand beside either. A username or a password alone is enough for basicAuth, so a
  // token with a username gives "found [token basicAuth]" and is refused.
  std::vector<std::string> methods;
  if (!u.token.empty()) methods.push_back("token");
  if (!u.username.empty() || !u.password.empty()) methods.push_back("basicAuth");
  if (!u.client_certificate.empty() || !u.client_certificate_data.empty()) {
    if (!u.client_certificate.empty() && !u.client_certificate_data.empty()) {
      faults.emplace_back(fmt::format(
          "client-cert-data and client-cert are both specified for {}. client-cert-data will override.", name));
    }
    if (!u.client_key.empty() && !u.client_key_data.empty()) {
      faults.emplace_back(
          fmt::format("client-key-data and client-key are both specified for {}; client-key-data will override", name));
    }
    if (u.client_key.empty() && u.client_key_data.empty()) {
      faults.emplace_back(fmt::format(
          "client-key-data or client-key must be specified for {} to use the clientCert authentication method.", name));
    }
    CheckReadable(faults, u.client_certificate, "client-cert", owner);
    CheckReadable(faults, u.client_key, "client-key", owner);
  }
  if (u.auth_provider) {
    faults.emplace_back(
        fmt::format("user {} uses the auth-provider {}, which is not supported; configure an exec credential plugin "
                    "(users[].user.exec) for it instead",
                    Quote(user_name), Quote(u.auth_provider->name)));
  }
  if (u.exec) CheckExec(faults, user_name, *u.exec);
  if (methods.size() > 1) {
    faults.emplace_back(fmt::format("more than one authentication method found for {}; found [{}], only one is allowed",
                                    name, fmt::join(methods, " ")));
  }
  // Extra identity needs a user to act as. The overrides are already applied, so groups from the
  // kubeconfig pass once --as names the user.
  if ((!u.impersonate_uid.empty() || !u.impersonate_groups.empty() || !u.impersonate_user_extra.empty()) &&
      u.impersonate.empty()) {
    faults.emplace_back(fmt::format("requesting uid, groups or user-extra for {} without impersonating a user", name));
  }
}

// Chooses the text by how far loading got: files were loaded but no context is set; KUBECONFIG is
// empty and no default file was found; or KUBECONFIG is set and none of its files was found.
// SelectCurrentContext calls it only when no context, cluster or server is named.
std::string EmptyConfigMessage(const loading::LoadedConfig& loaded, const boundary::Environment& env) {
  if (!loaded.files.empty()) {
    return fmt::format("invalid configuration: no current context is set in {}",
                       Printable(text::Join(loaded.files, ", ")));
  }
  if (env.Get("KUBECONFIG").empty()) {
    std::string where = loaded.candidates.empty() ? "$HOME/.kube/config" : Printable(loaded.candidates.front());
    return fmt::format(
        "invalid configuration: no configuration has been provided: {} does not exist and KUBECONFIG is not set",
        where);
  }
  return fmt::format(
      "invalid configuration: no configuration has been provided: none of the KUBECONFIG files exists ({})",
      Printable(text::Join(loaded.candidates, ", ")));
}

void ApplyClusterOverrides(const Overrides& o, loading::Cluster& c) {
  if (!o.server.empty()) c.server = o.server;
  // Either trust flag replaces the kubeconfig's whole trust setting, so that a CA from the file
  // cannot clash with --insecure-skip-tls-verify, nor outrank --certificate-authority.
  if (o.insecure_skip_tls_verify || !o.certificate_authority.empty()) {
    // Both values are assigned even when one flag is unset. With --certificate-authority alone, a
    // kubeconfig that had insecure-skip-tls-verify: true ends with false and the given path; with
    // --insecure-skip-tls-verify alone, the path becomes empty and is not checked for readability.
    c.insecure_skip_tls_verify = o.insecure_skip_tls_verify;
    c.certificate_authority = o.certificate_authority;
    c.certificate_authority_data.clear();
  }
  // The kubeconfig's server name belongs to its server: another server drops it.
  if (!o.tls_server_name.empty() || !o.server.empty()) c.tls_server_name = o.tls_server_name;
}

void ApplyUserOverrides(const Overrides& o, loading::AuthInfo& u) {
  if (!o.client_certificate.empty()) u.client_certificate = o.client_certificate;
  if (!o.client_key.empty()) u.client_key = o.client_key;
  if (!o.token.empty()) u.token = o.token;
  if (!o.impersonate.empty()) u.impersonate = o.impersonate;
  if (!o.impersonate_uid.empty()) u.impersonate_uid = o.impersonate_uid;
  if (!o.impersonate_groups.empty()) u.impersonate_groups = o.impersonate_groups;
}

}  // namespace

std::expected<SelectedContext, SelectionError> SelectCurrentContext(const loading::LoadedConfig& loaded,
                                                                    const Overrides& o,
                                                                    const boundary::Environment& env) {
  const loading::Config& config = loaded.config;
  // Both helpers set empty_config to false, so a caller does not take a wrong name or a broken
  // entry for a missing configuration and fall back to the service account.
  auto alone = [](std::string message) {
    return std::unexpected(SelectionError{errors::Error(std::move(message)), false});
  };
  auto invalid = [](std::vector<errors::Error> faults) {
    return std::unexpected(SelectionError{errors::Wrap("invalid configuration", errors::Join(faults)), false});
  };
  SelectedContext s;
  s.context_name = o.context.empty() ? config.current_context : o.context;
  auto context = config.contexts.find(s.context_name);
  // An empty name counts as not found even if the map holds an entry under an empty key.
  const bool context_found = !s.context_name.empty() && context != config.contexts.end();
  if (context_found) s.context = context->second;
  // Names given on the command line are checked first, in kubectl's order: user, context, cluster.
  if (!o.user.empty() && !config.users.contains(o.user)) {
    return alone(fmt::format("auth info {} does not exist", Quote(o.user)));
  }
  if (!o.context.empty() && !context_found) return alone(fmt::format("context {} does not exist", Quote(o.context)));
  if (!o.cluster.empty() && !config.clusters.contains(o.cluster)) {
    return alone(fmt::format("cluster {} does not exist", Quote(o.cluster)));
  }
  // The context is completed before the emptiness test, so --cluster without a context still
  // counts as a configuration. --user or --namespace alone does not: with no context, cluster or
  // server, the test below reports an empty one.
  if (!o.cluster.empty()) s.context.cluster = o.cluster;
  if (!o.user.empty()) s.context.user = o.user;
  if (!o.namespace_.empty()) s.context.namespace_ = o.namespace_;

  // Nothing names a server: no configuration at all, as far as the caller is concerned.
  if (s.context_name.empty() && s.context.cluster.empty() && o.server.empty()) {
    return std::unexpected(SelectionError{errors::Error(EmptyConfigMessage(loaded, env)), true});
  }
  // Only a current-context from the kubeconfig can be unfound here, since an unknown --context was
  // refused above.
  if (!s.context_name.empty() && !context_found) {
    return invalid({errors::Error(fmt::format("the current context {} does not exist", Quote(s.context_name)))});
  }
  std::vector<errors::Error> faults;
  s.cluster_name = s.context.cluster;
  // --server stands in for a cluster entry that is missing.
  if (s.cluster_name.empty()) {
    if (o.server.empty()) faults.emplace_back(fmt::format("context {} names no cluster", Quote(s.context_name)));
  } else if (auto cluster = config.clusters.find(s.cluster_name); cluster != config.clusters.end()) {
    s.cluster = cluster->second;
  } else if (o.server.empty()) {
    faults.emplace_back(
        fmt::format("cluster {} of context {} does not exist", Quote(s.cluster_name), Quote(s.context_name)));
  }
  // With --server and no cluster entry, s.cluster is still blank here, and this call gives it the
  // server that CheckCluster requires.
  ApplyClusterOverrides(o, s.cluster);
  // A failed lookup leaves the cluster blank, and checking it would add a misleading second fault
  // about a missing server. The user is still checked, so one error can report both a missing
  // cluster and a bad user.
  if (faults.empty()) CheckCluster(faults, s.cluster_name, s.cluster);

  s.user_name = s.context.user;
  // The standard client reads a user that no file defines as one without credentials, and
  // stored kubeconfigs rely on that; a missing cluster stays an error.
  if (auto user = config.users.find(s.user_name); !s.user_name.empty() && user != config.users.end()) {
    s.user = user->second;
  }
  ApplyUserOverrides(o, s.user);
  CheckUser(faults, s.user_name, s.user);
  if (!faults.empty()) return invalid(std::move(faults));
  return s;
}

}  // namespace orx::kube::client
