#include "tools/devcluster/controller.h"

#include "platform/net/url.h"

#include <cctype>
#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/random.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "tools/devcluster/log.h"

namespace orx::devcluster {
namespace {

constexpr std::string_view kTicketAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMinimumKeyBits = 2048;

std::string FormatExpiry(std::chrono::system_clock::time_point t) {
  return text::FormatRFC3339UTC(std::chrono::time_point_cast<std::chrono::nanoseconds>(t));
}

}  // namespace

Controller::Controller(ControllerConfig config, RequestStore& store, const MachineCatalog& machines, TicketBook& tickets)
    : config_(std::move(config)), store_(store), machines_(machines), tickets_(tickets) {}

Controller::~Controller() { Stop(); }

void Controller::Start() { thread_ = std::thread([this] { Run(); }); }

void Controller::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Controller::Enqueue(const std::string& ns, const std::string& name, const std::string& machine) {
  auto delay = machines_.FaultsFor(config_.global_faults, ns, machine).delay;
  {
    std::lock_guard lock(mu_);
    queue_.push(Work{std::chrono::steady_clock::now() + delay, ns, name});
  }
  wake_.notify_all();
}

void Controller::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < queue_.top().due) {
      wake_.wait_until(lock, queue_.top().due);
      continue;
    }
    Work work = queue_.top();
    queue_.pop();
    lock.unlock();
    Answer(work.ns, work.name);
    lock.lock();
  }
}

std::optional<std::string> Controller::Refusal(const Json& request, const std::string& ns,
                                               std::optional<crypto::PublicKey>* key) const {
  const std::string& machine = request["spec"]["name"].get_ref<const std::string&>();
  if (machines_.Find(ns, machine) == nullptr) {
    return fmt::format("virtual machine {} does not exist in namespace {}", text::Quote(machine), text::Quote(ns));
  }
  auto parsed = crypto::ParsePublicKeyPem(request["spec"]["publicKey"].get_ref<const std::string&>());
  if (!parsed) return fmt::format("spec.publicKey is not an RSA public key: {}", parsed.error().message());
  if (parsed->label != crypto::kPublicKeyPemLabel || parsed->form != crypto::PublicKeyForm::kPkcs1) {
    return fmt::format("spec.publicKey must be a PKCS #1 RSA key in a \"PUBLIC KEY\" block, not a {} block with {}",
                       text::Quote(parsed->label),
                       parsed->form == crypto::PublicKeyForm::kPkcs1 ? "a PKCS #1 body" : "a SubjectPublicKeyInfo body");
  }
  if (parsed->bits < kMinimumKeyBits) {
    return fmt::format("spec.publicKey has {} bits, at least {} are required", parsed->bits, kMinimumKeyBits);
  }
  *key = std::move(parsed->key);
  return std::nullopt;
}

std::optional<crypto::PublicKey> Controller::OtherKey() {
  if (!other_key_) {
    auto key = crypto::GenerateRsaKey(2048);
    if (!key) return std::nullopt;
    other_key_ = std::move(*key);
  }
  auto pub = other_key_->Public();
  if (!pub) return std::nullopt;
  return std::move(*pub);
}

void Controller::Answer(const std::string& ns, const std::string& name) {
  auto request = store_.Get(ns, name);
  if (!request) return;
  std::string id = ns + "/" + name;
  std::optional<crypto::PublicKey> key;
  if (auto why = Refusal(*request, ns, &key)) {
    // The status stays empty: a client never takes this request as answered.
    Logf("request {}: {}; leaving it unanswered", id, *why);
    return;
  }
  const std::string machine = (*request)["spec"]["name"].get<std::string>();
  const std::string uid = (*request)["metadata"]["uid"].get<std::string>();
  Faults f = machines_.FaultsFor(config_.global_faults, ns, machine);
  if (f.no_answer) {
    Logf("request {}: fault no-answer, leaving it unanswered", id);
    return;
  }
  if (f.deleted) {
    Logf("request {}: fault deleted, deleting it", id);
    store_.Delete(ns, name);
    return;
  }
  if (f.deep_event) {
    Logf("request {}: fault deep-event", id);
    constexpr std::size_t kLevels = 1'000'000;
    store_.PublishLine(ns, name, R"({"type":"MODIFIED","object":{"status":)" + std::string(kLevels, '[') +
                                     std::string(kLevels, ']') + "}}\n");
    return;
  }
  if (f.error_event) {
    Logf("request {}: fault error-event", id);
    store_.PublishError(ns, name, StatusBody(InternalError("injected fault: the watch failed")));
    return;
  }

  auto random = crypto::RandomString(32, kTicketAlphabet);
  if (!random) {
    Logf("request {}: cannot make a ticket: {}", id, random.error().message());
    return;
  }
  std::string ticket = f.odd_ticket ? random->substr(0, 12) + "+" + random->substr(12, 6) + "=" + random->substr(18, 6) + " " +
                                          random->substr(24)
                                    : *random;
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto expiry = f.expiry_past ? now - std::chrono::minutes(1) : now + std::chrono::duration_cast<std::chrono::seconds>(config_.expiry);
  tickets_.Add(ticket, TicketGrant{ns, machine, name, uid, expiry});

  int port = f.unreachable_port ? config_.unreachable_port : config_.console_port;
  if (f.port_out_of_range) port += 65536;
  std::string url = fmt::format("wss://127.0.0.1{}/ticket/{}", f.no_port ? "" : fmt::format(":{}", port), net::PathEscape(ticket));
  std::optional<crypto::PublicKey> target = f.wrong_key ? OtherKey() : std::move(key);
  if (!target) {
    Logf("request {}: cannot make the other key for fault wrong-key", id);
    return;
  }
  auto sealed = crypto::OaepSha512Encrypt(*target, url);
  if (!sealed) {
    Logf("request {}: cannot encrypt the console URL: {}", id, sealed.error().message());
    return;
  }
  std::string response = f.bad_base64 ? "this*is*not%base64!" : crypto::Base64Encode(*sealed);
  std::string expiry_text = FormatExpiry(expiry);

  std::vector<std::pair<const char*, Json>> first;
  if (f.incomplete_first) first.emplace_back("incomplete-first", Json{{"response", response}, {"expiryTime", nullptr}});
  if (f.response_number) first.emplace_back("response-number", Json{{"response", 12345}, {"expiryTime", expiry_text}});
  if (f.expiry_number) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count();
    first.emplace_back("expiry-number", Json{{"response", response}, {"expiryTime", seconds}});
  }
  if (f.expiry_malformed) {
    first.emplace_back("expiry-malformed", Json{{"response", response}, {"expiryTime", expiry_text.substr(0, 10)}});
  }
  for (auto& [fault, status] : first) {
    Logf("request {}: fault {}", id, fault);
    if (!store_.SetStatus(ns, name, std::move(status))) return;
  }

  Json status = {{"response", response}, {"expiryTime", expiry_text}};
  if (!config_.proxy_addr.empty()) status["proxyAddr"] = config_.proxy_addr;
  if (store_.SetStatus(ns, name, std::move(status), f.stream_cut)) {
    Logf("request {}: answered for virtual machine {}, expires at {}", id, text::Quote(machine), expiry_text);
  }
}

}  // namespace orx::devcluster
