#include "platform/kube/transport/request_auth.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/fs/files.h"
#include "platform/kube/transport/header_values.h"
#include "platform/text/unicode.h"

namespace orx::kube::transport {

namespace {
constexpr std::size_t kMaxTokenFileBytes = 4 << 20;
}

RequestAuth::RequestAuth(const TransportConfig& config, const boundary::Environment& env)
    : token_(config.bearer_token),
      token_file_(config.bearer_token_file),
      username_(config.username),
      password_(config.password),
      impersonate_(config.impersonate) {
  if (config.exec) exec_ = std::make_unique<ExecAuthenticator>(*config.exec, env);
}

errors::Result<std::string> RequestAuth::BearerToken() {
  if (token_file_.empty()) return token_;
  // Rotated tokens take effect at once; an unreadable file falls back on the last good token.
  auto content = fs::Read(token_file_, kMaxTokenFileBytes);
  if (content) {
    std::string token = text::TrimSpace(*content);
    if (!IsValidHeaderValue(token)) {
      return errors::Fail(
          fmt::format("the token in {} contains characters that cannot be sent in an HTTP header", token_file_));
    }
    if (!token.empty()) token_ = std::move(token);
  }
  if (token_.empty()) {
    if (!content) return errors::Fail(errors::Wrap("reading the token file", content.error()));
    return errors::Fail(fmt::format("the token file {} is empty", token_file_));
  }
  return token_;
}

errors::Result<RequestCredentials> RequestAuth::Next() {
  RequestCredentials out;
  auto token = BearerToken();
  if (!token) return errors::Fail(token.error());
  if (!token->empty()) {
    out.headers.push_back("Authorization: Bearer " + *token);
  } else if (!username_.empty() || !password_.empty()) {
    out.headers.push_back("Authorization: Basic " + crypto::Base64Encode(username_ + ":" + password_));
  } else if (exec_) {
    auto cred = exec_->Get();
    if (!cred) return errors::Fail(cred.error());
    out.from_plugin = true;
    if (!cred->token.empty()) out.headers.push_back("Authorization: Bearer " + cred->token);
    out.cert_data = cred->client_certificate_data;
    out.key_data = cred->client_key_data;
  }
  if (!impersonate_.user.empty()) out.headers.push_back("Impersonate-User: " + impersonate_.user);
  if (!impersonate_.uid.empty()) out.headers.push_back("Impersonate-Uid: " + impersonate_.uid);
  for (const auto& g : impersonate_.groups) out.headers.push_back("Impersonate-Group: " + g);
  for (const auto& [key, values] : impersonate_.extra) {
    for (const auto& v : values) out.headers.push_back("Impersonate-Extra-" + EscapeHeaderKey(key) + ": " + v);
  }
  return out;
}

void RequestAuth::Rejected(const RequestCredentials& used) {
  if (used.from_plugin && exec_) exec_->Invalidate();
}

}  // namespace orx::kube::transport
