/*
 * Turns the cause of a failed run into one line of advice, or into an empty string when there is
 * nothing useful to add. RequestFailureHint and LookUpFailureHint reduce a failure to a status and
 * a message, from which StatusHint picks the probe of the server (0), the words on credentials
 * (401) or the parsed refusal (403). The other hints each take one cause that the caller knows
 * already. Names from the server, the kubeconfig or the client configuration file pass through
 * Quote, Printable, Word or a namespace check before they enter a line. Two hints use the network,
 * each under a time limit: UnreachableServerHint and MachineElsewhereHint.
 */
#include "cmd/plugin/vm/failure_hint.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

#include "cmd/plugin/vm/machine_list.h"
#include "platform/net/dial.h"
#include "platform/net/dns_name.h"
#include "platform/net/url.h"
#include "platform/text/duration.h"
#include "platform/text/json_decode.h"
#include "platform/text/json_record.h"
#include "platform/text/quote.h"
#include "platform/text/words.h"
#include "runtime/config/config.h"
#include "runtime/plugin/invocation_context.h"

namespace orx::vm {
namespace {

// The file named, and how it was chosen, so the user knows which one to edit.
std::string ConfigFileWords(const boundary::Environment& env) {
  auto path = config::ClientConfigPath(env);
  // No path can be worked out, so the rule for finding the file stands in for its name.
  if (!path) return "the client configuration file ($ORX_CONFIG, else ~/.config/orx/config.yaml)";
  if (env.IsSet("ORX_CONFIG"))
    return fmt::format("the client configuration file {} (from ORX_CONFIG)", text::Printable(*path));
  return fmt::format("the client configuration file {} (set ORX_CONFIG to read another)", text::Printable(*path));
}

// Either source is enough, whichever host the proxy is meant for: the caller only asks whether a
// direct probe would still tell something.
bool ProxyInUse(const kube::rest::RESTConfig& config, const boundary::Environment& env) {
  return !config.transport.proxy_url.empty() ||
         !env.GetAny({"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}).empty();
}

// A word of the server's that reads well bare when it is one (get, virtualmachines.vm.orx.dev),
// else quoted, so that nothing the server chose can steer the terminal.
std::string Word(const std::string& s) {
  // The whole word must match and begin with a letter or digit, so "get" stays bare while "/api",
  // "-n" and an empty word are quoted.
  static const std::regex kPlain("[A-Za-z0-9][A-Za-z0-9._/-]*");
  return std::regex_match(s, kPlain) ? s : text::Quote(s);
}

// The message of a Kubernetes Status in `body`; empty when there is none.
std::string StatusMessage(const std::string& body) {
  // A body that is not JSON becomes a null value, and the reader passes over a message of the
  // wrong kind; both leave `message` empty.
  const auto status = text::DecodeOrderedJson(body).value_or(nlohmann::ordered_json());
  std::string message;
  text::JsonRecordReader(status, "", {.wrong_kind_is_absent = true}).String("message", &message);
  return message;
}

}  // namespace

std::string ClientConfigHint(const boundary::Environment& env) {
  if (!config::ClientConfigPath(env)) return "";
  return fmt::format("Fix {}: it does not read as a client configuration", ConfigFileWords(env));
}

std::string MissingNameHint(const boundary::Process& process) {
  return fmt::format("A virtual machine name is needed: {} vm web-console <VM_NAME>", plugin::HostToolName(process));
}

std::string UnauthorizedHint(const kube::rest::RESTConfig& config, kube::client::ClientConfigLoader& loader) {
  // Stays in place when the loader has no kubeconfig selection to name.
  std::string who = "the pod's service account";
  if (auto selected = loader.Selection()) {
    who =
        selected->user_name.empty() ? "no user (no credentials were sent)" : "user " + text::Quote(selected->user_name);
    who += selected->context_name.empty() ? " of no kubeconfig context"
                                          : " of kubeconfig context " + text::Quote(selected->context_name);
  }
  std::string fix = "they have expired or were not accepted; renew the token or log in again";
  // --token is looked at before the exec plugin, so a run that has both is told to replace the
  // token it was given.
  if (!loader.overrides().token.empty()) {
    fix = "the token given with --token has expired or was not accepted; pass a current one";
  } else if (config.transport.exec) {
    fix = fmt::format("they have expired or were not accepted; log in again so that the exec plugin {} gets new ones",
                      text::Quote(config.transport.exec->command));
  }
  return fmt::format("The API server {} refused the credentials of {}: {}",
                     text::Quote(kube::rest::ServerBaseURL(config)), who, fix);
}

std::string ForbiddenHint(const std::string& body, const std::string& namespace_name) {
  return RefusalHint(StatusMessage(body), namespace_name);
}

std::string RefusalHint(const std::string& message, const std::string& namespace_name) {
  // The API server's words for a missing role: User "alice" cannot get resource "virtualmachines"
  // in API group "vm.orx.dev" in the namespace "prod", or cannot get path "/api" for a discovery
  // document. Other refusals (an admission webhook's) say what they mean already.
  static const std::regex kRefusal(
      R"re(User "((?:[^"\\]|\\.)*)" cannot (\S+) resource "([^"]*)" in API group "([^"]*)")re");
  // The user part steps over backslash escapes, so a quote escaped inside a name does not end the
  // name early.
  static const std::regex kPathRefusal(R"re(User "((?:[^"\\]|\\.)*)" cannot (\S+) path "([^"]*)")re");
  std::smatch m;
  // A search, not a full match, since the server puts other words around this part. User "alice"
  // cannot get path "/api" gives alice, get and /api.
  if (std::regex_search(message, m, kPathRefusal)) {
    return fmt::format(
        "The API server does not allow user {} to {} path {}: ask for a role that allows reading its API discovery "
        "documents",
        text::Quote(m[1].str()), Word(m[2].str()), Word(m[3].str()));
  }
  if (!std::regex_search(message, m, kRefusal)) return "";
  std::string what = m[3].str();
  // The core API group is the empty string, and its resources stay as they are: "pods" remains
  // "pods", while "virtualmachines" in "vm.orx.dev" becomes "virtualmachines.vm.orx.dev".
  if (m[4].length() > 0) what += "." + m[4].str();
  // The namespace shown is the caller's, not one parsed from the message, which need not name any.
  return fmt::format(
      "The API server does not allow user {} to {} {} in namespace {}: ask for a role that allows it there, or use "
      "another namespace",
      text::Quote(m[1].str()), Word(m[2].str()), Word(what), text::Quote(namespace_name));
}

std::string MachineElsewhereHint(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name) {
  const std::string shown = text::Printable(name);
  // An empty namespace_name asks for all namespaces. The item and time limits matter because the
  // run has already failed and only waits for this hint.
  auto listed =
      ListMachines(cluster.clientset->rest(),
                   {.namespace_name = "", .name = name, .max_items = 100, .time_limit = ctx.limits.completion});
  if (!listed) return fmt::format("To find {} in another namespace: kubectl get virtualmachines -A", shown);
  std::vector<std::string> namespaces;
  // The name is compared here whatever the list selected, and the cluster's own namespace is
  // passed over because the machine was just not found there.
  for (const auto& m : *listed) {
    // A namespace goes on the command line as it is, so it must be one.
    if (m.name != name || m.namespace_name == cluster.namespace_name || !net::IsDns1123Label(m.namespace_name))
      continue;
    // Each namespace is kept once, in the order of the list; the number of different ones chooses
    // the wording below.
    if (std::find(namespaces.begin(), namespaces.end(), m.namespace_name) == namespaces.end()) {
      namespaces.push_back(m.namespace_name);
    }
  }
  if (namespaces.empty()) {
    return fmt::format("No namespace holds a virtual machine {} that you may see: kubectl get virtualmachines -A",
                       shown);
  }
  // Stays empty in kubectl mode, where the advice is -n, and when no kubeconfig context is
  // selected or it has no name; the advice then cannot tell the user which context to change.
  std::string context;
  if (!ctx.kubectl_mode) {
    auto selected = ctx.loader().Selection();
    if (selected && !selected->context_name.empty()) context = selected->context_name;
  }
  // With one namespace the advice can be exact: for "prod" it is "add -n prod" in kubectl mode,
  // else the full set-context command when the context is known.
  if (namespaces.size() == 1) {
    const std::string& ns = namespaces.front();
    if (ctx.kubectl_mode) return fmt::format("{} is in namespace \"{}\": add -n {}", shown, ns, ns);
    if (context.empty()) {
      return fmt::format("{} is in namespace \"{}\", not in the kubeconfig's namespace {}", shown, ns,
                         text::Quote(cluster.namespace_name));
    }
    return fmt::format(
        "{} is in namespace \"{}\": make it the namespace of kubeconfig context {} (kubectl config set-context "
        "--current --namespace={})",
        shown, ns, text::Quote(context), ns);
  }
  std::vector<std::string> quoted;
  // Plain quotes are enough, as the label check above lets through only lower-case letters, digits
  // and hyphens.
  for (const auto& ns : namespaces) quoted.push_back("\"" + ns + "\"");
  const std::string list = text::Join(quoted, ", ");
  if (ctx.kubectl_mode) return fmt::format("{} is in the namespaces {}: add -n with the one you mean", shown, list);
  if (context.empty()) return fmt::format("{} is in the namespaces {}, not in the kubeconfig's namespace", shown, list);
  return fmt::format("{} is in the namespaces {}: make the one you mean the namespace of kubeconfig context {}", shown,
                     list, text::Quote(context));
}

std::string WaitTimeoutHint(const std::string& namespace_name, const std::string& request_name,
                            std::chrono::milliseconds waited) {
  return fmt::format(
      "The console controller of the cluster did not process the request within {} (--timeout sets the wait); "
      "its state: kubectl get virtualmachinewebconsolerequests {} -n {} -o yaml",
      text::FormatDuration(waited), text::Printable(request_name), text::Printable(namespace_name));
}

std::string RequestTimeoutEndedWatchHint(std::chrono::milliseconds request_timeout, std::chrono::milliseconds wait) {
  return fmt::format(
      "--request-timeout {} limits every request, the watch for the answer too: leave it out, or make it longer "
      "than --timeout ({})",
      text::FormatDuration(request_timeout), text::FormatDuration(wait));
}

std::string ActiveContextsHint(const boundary::Environment& env, std::size_t found,
                               const std::optional<errors::Error>& read_problem) {
  std::string hint = fmt::format("Exactly one active \"kubernetes\" or \"brevant\" context is needed in {}; found {}",
                                 ConfigFileWords(env), found);
  // Without the reason, "found 0" would send the user to look for a missing context in a file that
  // was never read.
  if (read_problem) hint += fmt::format(", as the file cannot be read: {}", text::Printable(read_problem->message()));
  // A kubectl user who ran into this is better served by the kubectl plugin.
  return hint + "; kubectl vm needs no such file";
}

std::string ProjectNameHint(const boundary::Environment& env, const std::string& context_name) {
  return fmt::format("No terminal to ask on: set additionalMetadata.projectName of the context \"{}\" in {}",
                     text::Printable(context_name), ConfigFileWords(env));
}

std::string UnreachableServerHint(const kube::rest::RESTConfig& config, const boundary::Environment& env) {
  if (ProxyInUse(config, env)) return "";  // a direct probe says nothing behind a proxy
  const std::string server = kube::rest::ServerBaseURL(config);
  auto url = net::ParseUrl(server);
  // Without a parsed URL there is no host to probe.
  if (!url) return "";
  std::string port = url->Port();
  if (port.empty()) port = url->scheme == "http" ? "80" : "443";
  // A port that takes the connection shows that something listens there, so asking whether the
  // cluster runs would mislead. The probe is given two seconds.
  if (net::ProbeTcp(url->Hostname(), port, std::chrono::seconds(2))) return "";
  return fmt::format(
      "The API server {} of the kubeconfig's current context cannot be reached: is the cluster "
      "running? Did you specify the right host or port?",
      text::Printable(server));
}

namespace {

// The hint for a request that ended with `status` (0: no answer); `refusal` is the server's
// message of a 403.
std::string StatusHint(const RunContext& ctx, const ClusterConnection& cluster, int status,
                       const std::string& refusal) {
  // The clientset's own configuration, so that the hint speaks of the server and credentials the
  // request really used.
  const auto& config = cluster.clientset->config();
  switch (status) {
    case 0:
      // No answer at all: the usual cause is a cluster that is down or a wrong server address.
      return UnreachableServerHint(config, ctx.process.env);
    case 401:
      return UnauthorizedHint(config, ctx.loader());
    case 403:
      // May still be empty, when the message has neither of the two forms RefusalHint knows.
      return RefusalHint(refusal, cluster.namespace_name);
    default:
      return "";
  }
}

}  // namespace

std::string RequestFailureHint(const RunContext& ctx, const ClusterConnection& cluster,
                               const kube::rest::RawResult& result) {
  // The body is still a JSON Status here, so its message is taken out first; for a status other
  // than 403 it goes unread.
  return StatusHint(ctx, cluster, result.status_code, StatusMessage(result.body));
}

std::string LookUpFailureHint(const RunContext& ctx, const ClusterConnection& cluster, const errors::Error& error) {
  // The error carries the message as plain text already, so nothing is decoded.
  return StatusHint(ctx, cluster, error.http_status(), error.message());
}

}  // namespace orx::vm
