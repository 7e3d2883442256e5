#include "platform/kube/transport/exec_credential.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/kube/transport/header_values.h"
#include "platform/kube/transport/tls_material.h"
#include "platform/process/run.h"
#include "platform/text/json_decode.h"
#include "platform/text/json_record.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "platform/text/unicode.h"

namespace orx::kube::transport {

namespace {

using nlohmann::json;

std::string Input(const ExecProvider& p, bool interactive) {
  json spec = {{"interactive", interactive}};
  if (!p.cluster.is_null()) spec["cluster"] = p.cluster;
  // The cluster's fields come from the kubeconfig and may hold bytes that are not UTF-8; those
  // are replaced rather than stopping the program.
  return json{{"kind", "ExecCredential"}, {"apiVersion", p.api_version}, {"spec", spec}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

// Whether the plugin gets the user's terminal: as the standard client decides it.
errors::Result<bool> Interactive(const std::string& mode) {
  bool terminal = ::isatty(STDIN_FILENO) == 1;
  if (mode == loading::kExecInteractiveAlways) {
    if (!terminal) return errors::Fail("exec plugin cannot support interactive mode: standard input is not a terminal");
    return true;
  }
  return mode == loading::kExecInteractiveIfAvailable && terminal;
}

// A member of the answer's status in another form.
std::string MustBe(const std::string& path, std::string_view wanted, std::string_view) {
  return fmt::format("{} must be {}", path, wanted);
}

std::string Duration(std::chrono::milliseconds d) {
  if (d < std::chrono::seconds(1)) return fmt::format("{}ms", d.count());
  return text::FormatSeconds(text::RoundToSeconds(d));
}

}  // namespace

errors::Result<ExecCredential> ParseExecCredential(std::string_view output, const std::string& api_version) {
  auto doc = text::DecodeOrderedJson(output);
  if (!doc) {
    return errors::Fail(errors::Wrap("decoding stdout: the plugin did not print a JSON document", doc.error()));
  }
  if (!doc->is_object()) return errors::Fail("decoding stdout: the plugin's answer is not a JSON object");
  // A version or kind of another form is simply not the one asked for.
  text::JsonRecordReader answer(*doc, "", {.wrong_kind_is_absent = true});
  std::string version, kind;
  answer.String("apiVersion", &version);
  answer.String("kind", &kind);
  if (version != api_version) {
    return errors::Fail(fmt::format("exec plugin is configured to use API version {}, plugin returned version {}",
                                    api_version, version.empty() ? "(none)" : text::Printable(version)));
  }
  if (kind != "ExecCredential") {
    return errors::Fail("decoding stdout: the plugin's answer is not of kind ExecCredential");
  }
  const auto* status = answer.Find("status");
  if (status == nullptr) return errors::Fail("exec plugin didn't return a status field");
  text::JsonRecordReader r(*status, "status", {.wrong_kind = MustBe});
  auto decoding_failed = [&r] { return errors::Fail(errors::Wrap("decoding stdout", r.status().error())); };
  ExecCredential cred;
  r.String("token", &cred.token);
  r.String("clientCertificateData", &cred.client_certificate_data);
  r.String("clientKeyData", &cred.client_key_data);
  if (!r.ok()) return decoding_failed();
  if (cred.token.empty() && cred.client_certificate_data.empty() && cred.client_key_data.empty()) {
    return errors::Fail("exec plugin didn't return a token or cert/key pair");
  }
  if (cred.client_certificate_data.empty() != cred.client_key_data.empty()) {
    return errors::Fail("exec plugin returned only certificate or key, not both");
  }
  if (!IsValidHeaderValue(cred.token)) {
    return errors::Fail("the token of the exec plugin contains characters that cannot be sent in an HTTP header");
  }
  if (!cred.client_certificate_data.empty()) {
    if (auto s = CheckKeyPair(cred.client_certificate_data, cred.client_key_data); !s) {
      return errors::Fail(errors::Wrap("exec plugin", s.error()));
    }
  }
  // An empty text, like null, sets no expiry.
  std::string expiry;
  r.String("expirationTimestamp", &expiry);
  if (!r.ok()) return decoding_failed();
  if (!expiry.empty()) {
    auto t = text::ParseRFC3339(expiry);
    if (!t) return errors::Fail(errors::Wrap("decoding stdout: status.expirationTimestamp", t.error()));
    cred.expiry = *t;
  }
  return cred;
}

errors::Result<ExecCredential> RunExecPlugin(const ExecProvider& provider, const boundary::Environment& env) {
  process::Spec spec;
  spec.program = provider.command;
  spec.args = provider.args;
  // The plugin's own variables, then the request, replace what the process has under the same name.
  std::vector<std::pair<std::string, std::string>> overrides;
  auto interactive = Interactive(provider.interactive_mode);
  auto wrap = [](std::string message) { return errors::Fail("getting credentials: " + std::move(message)); };
  if (!interactive) return wrap(interactive.error().message());
  for (const auto& var : provider.env) overrides.emplace_back(var.name, var.value);
  overrides.emplace_back("KUBERNETES_EXEC_INFO", Input(provider, *interactive));
  for (const auto& entry : env.All()) {
    std::string name = entry.substr(0, entry.find('='));
    if (std::none_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; })) {
      spec.env.push_back(entry);
    }
  }
  for (const auto& [name, value] : overrides) {
    std::erase_if(spec.env, [&](const std::string& e) { return e.starts_with(name + "="); });
    spec.env.push_back(name + "=" + value);
  }
  // What the plugin says (a device code, a prompt) is for the user; only its answer is ours.
  spec.share_stderr = true;
  spec.share_stdin = *interactive;
  // Nobody can tell how long a person takes to log in; a plugin that cannot ask has a limit.
  spec.timeout = *interactive ? std::chrono::milliseconds(0) : provider.timeout;

  auto run = process::Run(spec);
  if (!run) return wrap(fmt::format("exec: {}", run.error().message()));
  const std::string cmd = text::Printable(provider.command);
  if (run->not_found) {
    // The hint is the kubeconfig author's text for people: its lines stay.
    std::string hint = provider.install_hint.empty() ? "" : "\n\n" + text::PrintableLines(provider.install_hint);
    return wrap(fmt::format("exec: executable {} not found{}", cmd, hint));
  }
  if (run->timed_out) {
    return wrap(
        fmt::format("exec: executable {} did not finish within {} and was stopped", cmd, Duration(provider.timeout)));
  }
  if (run->signal != 0) {
    return wrap(fmt::format("exec: executable {} was killed by signal {}", cmd, run->signal));
  }
  if (run->exit_code != 0) {
    return wrap(fmt::format("exec: executable {} failed with exit code {}", cmd, run->exit_code));
  }
  if (run->out_truncated) return wrap(fmt::format("exec: the output of executable {} is too large", cmd));
  auto cred = ParseExecCredential(run->out, provider.api_version);
  if (!cred) return wrap(cred.error().message());
  return cred;
}

ExecAuthenticator::ExecAuthenticator(ExecProvider provider, boundary::Environment env)
    : provider_(std::move(provider)), env_(std::move(env)) {}

errors::Result<ExecCredential> ExecAuthenticator::Get() {
  if (cached_ && (!cached_->expiry || text::TimePoint::Now() < *cached_->expiry)) return *cached_;
  auto cred = RunExecPlugin(provider_, env_);
  if (!cred) return cred;
  cached_ = *cred;
  return cred;
}

}  // namespace orx::kube::transport
