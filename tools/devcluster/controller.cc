/*
 * Answers console requests on one worker thread. Enqueue puts a request into a queue ordered by
 * due time; Run takes out what is due, one at a time, and hands it to Answer. Answer checks the
 * request, draws a ticket, encrypts the URL that carries it and writes the result to the store as
 * the request's status. These stages pass one ConsoleAnswer along, and the machine's faults can
 * change it or end it between them. The mutex guards only the queue and the stop flag, and it is
 * not held while an answer is made.
 */
#include "tools/devcluster/controller.h"

#include <fmt/format.h>

#include <cctype>

#include "platform/crypto/base64.h"
#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/random.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "tools/devcluster/console_answer.h"
#include "tools/devcluster/fault_table.h"
#include "tools/devcluster/log.h"

namespace orx::devcluster {
namespace {

constexpr std::string_view kTicketAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMinimumKeyBits = 2048;

std::string FormatExpiry(std::chrono::system_clock::time_point t) {
  return text::FormatRFC3339UTC(std::chrono::time_point_cast<std::chrono::nanoseconds>(t));
}

}  // namespace

Controller::Controller(ControllerConfig config, RequestStore& store, const MachineCatalog& machines,
                       TicketBook& tickets)
    : config_(std::move(config)), store_(store), machines_(machines), tickets_(tickets) {}

Controller::~Controller() { Stop(); }

void Controller::Start() {
  thread_ = std::thread([this] { Run(); });
}

void Controller::Stop() {
  {
    // Without the lock, the flag could change between Run's check and its wait; the notification
    // would then be lost and join would hang.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Not joinable if Start never ran or an earlier Stop already joined, so the destructor can call
  // Stop again.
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
      // Any wake-up goes back to the top of the loop. If the top is due in 5 s and a request due
      // in 1 s arrives, the next pass waits for the newer one.
      wake_.wait_until(lock, queue_.top().due);
      continue;
    }
    // A copy, because pop() destroys the element that top() refers to.
    Work work = queue_.top();
    queue_.pop();
    // Enqueue can go on while the answer is made. Stop waits for this one answer; work still
    // queued is dropped.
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
  // A "PUBLIC KEY" block usually holds a SubjectPublicKeyInfo. Here it must hold a PKCS #1 body,
  // so label and body are checked separately.
  if (parsed->label != crypto::kPublicKeyPemLabel || parsed->form != crypto::PublicKeyForm::kPkcs1) {
    return fmt::format(
        "spec.publicKey must be a PKCS #1 RSA key in a \"PUBLIC KEY\" block, not a {} block with {}",
        text::Quote(parsed->label),
        parsed->form == crypto::PublicKeyForm::kPkcs1 ? "a PKCS #1 body" : "a SubjectPublicKeyInfo body");
  }
  if (parsed->bits < kMinimumKeyBits) {
    return fmt::format("spec.publicKey has {} bits, at least {} are required", parsed->bits, kMinimumKeyBits);
  }
  *key = std::move(parsed->key);
  return std::nullopt;
}

// Each stage ends at one hook of the fault table; a fault that takes the answer over there ends it.
void Controller::Answer(const std::string& ns, const std::string& name) {
  // The request may be gone by the time its delay is over.
  auto request = store_.Get(ns, name);
  if (!request) return;
  ConsoleAnswer a{
      .store = store_, .ns = ns, .name = name, .id = ns + "/" + name, .unreachable_port = config_.unreachable_port};
  if (auto why = Refusal(*request, ns, &a.key)) {
    // The status stays empty: a client never takes this request as answered.
    Logf("request {}: {}; leaving it unanswered", a.id, *why);
    return;
  }
  // The expiry stays empty here: Seal fills it in after the kAnswer hook, so the ticket book gets
  // the time as the faults left it.
  const TicketGrant grant{.namespace_name = ns,
                          .machine = (*request)["spec"]["name"].get<std::string>(),
                          .request_name = name,
                          .request_uid = (*request)["metadata"]["uid"].get<std::string>(),
                          .expiry = {}};
  const Faults faults = machines_.FaultsFor(config_.global_faults, ns, grant.machine);
  if (ApplyFaults(FaultPoint::kInsteadOfAnswer, faults, a)) return;
  if (!MakeTicket(a) || ApplyFaults(FaultPoint::kAnswer, faults, a)) return;
  if (!Seal(a, faults, grant)) return;
  if (ApplyFaults(FaultPoint::kSealedAnswer, faults, a) || ApplyFaults(FaultPoint::kBeforeAnswer, faults, a)) return;
  Publish(a, faults, grant.machine);
}

bool Controller::MakeTicket(ConsoleAnswer& a) const {
  auto ticket = crypto::RandomString(32, kTicketAlphabet);
  if (!ticket) {
    Logf("request {}: cannot make a ticket: {}", a.id, ticket.error().message());
    return false;
  }
  a.ticket = std::move(*ticket);
  // Whole seconds: 12:00:00.9 plus five minutes gives 12:05:00.
  a.expiry = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) +
             std::chrono::duration_cast<std::chrono::seconds>(config_.expiry);
  a.port = config_.console_port;
  return true;
}

bool Controller::Seal(ConsoleAnswer& a, const Faults& faults, TicketGrant grant) {
  grant.expiry = a.expiry;
  // The book knows the ticket before Publish shows it to the client.
  tickets_.Add(a.ticket, std::move(grant));
  std::string url = faults.console_url.value_or(fmt::format(
      "wss://127.0.0.1{}/ticket/{}", a.url_has_port ? fmt::format(":{}", a.port) : "", net::PathEscape(a.ticket)));
  auto sealed = crypto::OaepSha512Encrypt(*a.key, url);
  if (!sealed) {
    Logf("request {}: cannot encrypt the console URL: {}", a.id, sealed.error().message());
    return false;
  }
  a.response = crypto::Base64Encode(*sealed);
  // A fault's text replaces only what the client reads; the grant keeps a.expiry.
  a.expiry_text = faults.expiry_time.value_or(FormatExpiry(a.expiry));
  return true;
}

void Controller::Publish(const ConsoleAnswer& a, const Faults& faults, const std::string& machine) {
  Json status = {{"response", a.response}, {"expiryTime", a.expiry_text}};
  // The fault's address wins over the configured one; with neither, the field is absent.
  if (faults.proxy_addr) {
    status["proxyAddr"] = *faults.proxy_addr;
  } else if (!config_.proxy_addr.empty()) {
    status["proxyAddr"] = config_.proxy_addr;
  }
  if (store_.SetStatus(a.ns, a.name, std::move(status), a.cut_event)) {
    Logf("request {}: answered for virtual machine {}, expires at {}", a.id, text::Quote(machine), a.expiry_text);
  }
}

}  // namespace orx::devcluster
