/*
 * Turns the switched-on fault modes into changes to a console answer while it is being made. One
 * constexpr table ties a mode to the point where it acts, its action and its help text.
 * ApplyFaults walks the table and hands the same ConsoleAnswer to the matching actions, so a later
 * action sees what an earlier one changed. An action edits the answer's fields, writes or
 * publishes through its store, or sets finished, which ends the walk and tells the caller to stop.
 * SwitchFaults lends the same table to the mode parser and the usage text, so a new row is
 * accepted and listed without further work there.
 */
#include "tools/devcluster/fault_table.h"

#include <mutex>

#include "tools/devcluster/api_status.h"
#include "tools/devcluster/console_answer.h"
#include "tools/devcluster/log.h"

namespace orx::devcluster {
namespace {

// Used by the kBeforeAnswer actions, which read response and expiry_text, so both must be filled
// in before that point is applied. When the store does not take the status, finished keeps the
// real answer from being written after it.
void WriteFirst(ConsoleAnswer& a, Json status) {
  if (!a.store.SetStatus(a.ns, a.name, std::move(status))) a.finished = true;
}

std::int64_t EpochSeconds(std::chrono::system_clock::time_point t) {
  // The cast drops the fraction: 1.9 seconds after the epoch gives 1.
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A key nobody holds. Made once: a new key takes a while.
std::optional<crypto::PublicKey> OtherKey() {
  static std::mutex mu;
  static std::optional<crypto::PrivateKey> key;
  // Held while the key is generated, so callers that arrive together wait and then share one key.
  // A failed attempt leaves the key empty, and the next call tries again.
  std::lock_guard lock(mu);
  if (!key) {
    auto made = crypto::GenerateRsaKey(2048);
    if (!made) return std::nullopt;
    key = std::move(*made);
  }
  auto pub = key->Public();
  if (!pub) return std::nullopt;
  return std::move(*pub);
}

// One '[' and one ']' per level, so the deep-event line is a little over two million bytes long.
constexpr std::size_t kDeepLevels = 1'000'000;

// In FaultMode order. Within a point the actions run in this order, so unreachable-port picks
// the port before port-out-of-range moves it.
constexpr SwitchFault kSwitchFaults[] = {
    {FaultMode::kIncompleteFirst, "incomplete-first", FaultPoint::kBeforeAnswer,
     [](ConsoleAnswer& a) {
       // The expiryTime passed here is a JSON null, not a missing member.
       WriteFirst(a, {{"response", a.response}, {"expiryTime", nullptr}});
     },
     "first a status with a response but no expiryTime"},
    {FaultMode::kResponseNumber, "response-number", FaultPoint::kBeforeAnswer,
     [](ConsoleAnswer& a) {
       WriteFirst(a, {{"response", 12345}, {"expiryTime", a.expiry_text}});
     },
     "first a status whose response is a number"},
    {FaultMode::kExpiryNumber, "expiry-number", FaultPoint::kBeforeAnswer,
     [](ConsoleAnswer& a) {
       WriteFirst(a, {{"response", a.response}, {"expiryTime", EpochSeconds(a.expiry)}});
     },
     "first a status whose expiryTime is a number"},
    {FaultMode::kExpiryMalformed, "expiry-malformed", FaultPoint::kBeforeAnswer,
     [](ConsoleAnswer& a) {
       // The first ten characters are the date: 2030-01-02T03:04:05Z becomes 2030-01-02.
       WriteFirst(a, {{"response", a.response}, {"expiryTime", a.expiry_text.substr(0, 10)}});
     },
     "first a status whose expiryTime is a date without a time"},
    {FaultMode::kNoAnswer, "no-answer", FaultPoint::kInsteadOfAnswer, [](ConsoleAnswer&) {}, "never answer"},
    {FaultMode::kDeleted, "deleted", FaultPoint::kInsteadOfAnswer,
     [](ConsoleAnswer& a) { a.store.Delete(a.ns, a.name); }, "delete the request instead of answering"},
    {FaultMode::kErrorEvent, "error-event", FaultPoint::kInsteadOfAnswer,
     [](ConsoleAnswer& a) {
       // Nothing here marks the answer as finished; ApplyFaults does that for every action at this
       // point.
       a.store.PublishError(a.ns, a.name, StatusBody(InternalError("injected fault: the watch failed")));
     },
     "send an ERROR watch event instead of answering"},
    {FaultMode::kDeepEvent, "deep-event", FaultPoint::kInsteadOfAnswer,
     [](ConsoleAnswer& a) {
       a.store.PublishLine(a.ns, a.name,
                           R"({"type":"MODIFIED","object":{"status":)" + std::string(kDeepLevels, '[') +
                               std::string(kDeepLevels, ']') + "}}\n");
     },
     "send a MODIFIED event nested a million levels deep instead of answering"},
    {FaultMode::kBadBase64, "bad-base64", FaultPoint::kSealedAnswer,
     [](ConsoleAnswer& a) { a.response = "this*is*not%base64!"; }, "a response that is not Base64"},
    {FaultMode::kWrongKey, "wrong-key", FaultPoint::kAnswer,
     [](ConsoleAnswer& a) {
       // The key is overwritten before the check, so after a failure there is none left to encrypt
       // to. The answer then has to end here, and the log line says why the client gets nothing.
       a.key = OtherKey();
       if (!a.key) {
         Logf("request {}: cannot make the other key for fault wrong-key", a.id);
         a.finished = true;
       }
     },
     "encrypt the answer to another key"},
    {FaultMode::kNoPort, "no-port", FaultPoint::kAnswer, [](ConsoleAnswer& a) { a.url_has_port = false; },
     "a console URL without a port"},
    {FaultMode::kUnreachablePort, "unreachable-port", FaultPoint::kAnswer,
     [](ConsoleAnswer& a) { a.port = a.unreachable_port; }, "a console URL whose port accepts no connection"},
    {FaultMode::kOddTicket, "odd-ticket", FaultPoint::kAnswer,
     [](ConsoleAnswer& a) {
       const std::string& t = a.ticket;
       // The marks go in after 12, 18 and 24 characters, so a ticket of 32 characters grows to 35
       // and keeps its own characters in order. A ticket shorter than 24 would make substr throw.
       // The right side is built in full before the assignment, so reading through t, which refers
       // to the same string, works.
       a.ticket = t.substr(0, 12) + "+" + t.substr(12, 6) + "=" + t.substr(18, 6) + " " + t.substr(24);
     },
     "a ticket that holds \"+\", \"=\" and a blank"},
    {FaultMode::kExpiryPast, "expiry-past", FaultPoint::kAnswer,
     [](ConsoleAnswer& a) {
       // Rounded down to a whole second first, so the result has no fraction and lies between 60
       // and 61 seconds in the past.
       a.expiry = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - std::chrono::minutes(1);
     },
     "an expiryTime that has already passed"},
    {FaultMode::kStreamCut, "stream-cut", FaultPoint::kAnswer, [](ConsoleAnswer& a) { a.cut_event = true; },
     "watches break off in the middle of the answer's event"},
    {FaultMode::kFlood, "flood", FaultPoint::kWatchStream, nullptr, "watches send BOOKMARK events as fast as they can"},
    {FaultMode::kPortOutOfRange, "port-out-of-range", FaultPoint::kAnswer, [](ConsoleAnswer& a) { a.port += 65536; },
     "a console port above 65535 that wraps onto the console host"},
    {FaultMode::kFeatureDisabled, "feature-disabled", FaultPoint::kCreate, nullptr,
     "refuse creation with \"web console feature not enabled\""},
    {FaultMode::kGzipWatch, "gzip-watch", FaultPoint::kWatchStream, nullptr,
     "watches are sent gzip-compressed, whatever the client asked for"},
    {FaultMode::kBlankFlood, "blank-flood", FaultPoint::kWatchStream, nullptr,
     "watches send blank lines as fast as they can (with gzip-watch: a compression bomb)"},
    {FaultMode::kPlainErrors, "plain-errors", FaultPoint::kErrorAnswer, nullptr,
     "injected route errors are plain text, the message as the body"},
    {FaultMode::kLegacyDiscovery, "legacy-discovery", FaultPoint::kDiscovery, nullptr,
     "discovery only in the classic form, as servers before aggregated discovery"},
};

// Runs at compile time. The loop finds rows that are swapped, doubled or left out in the middle. A
// row missing at the end passes the loop, and only the size check finds it: 21 rows against a
// kCount of 22.
constexpr bool InModeOrder() {
  for (std::size_t i = 0; i < std::size(kSwitchFaults); ++i) {
    if (static_cast<std::size_t>(kSwitchFaults[i].mode) != i) return false;
  }
  return std::size(kSwitchFaults) == static_cast<std::size_t>(FaultMode::kCount);
}
static_assert(InModeOrder(), "one entry per FaultMode, in its order");

}  // namespace

std::span<const SwitchFault> SwitchFaults() { return kSwitchFaults; }

// An answer that is already finished on entry runs no action and gives true at once. The same
// check stops the walk between actions: with no-answer and deleted both on, no-answer comes first
// and finishes the answer, so the request is not deleted.
bool ApplyFaults(FaultPoint point, const Faults& faults, ConsoleAnswer& answer) {
  for (const auto& fault : kSwitchFaults) {
    if (answer.finished) break;
    // Rows without an action are skipped even when their mode is on, so calling this for a point
    // such as kWatchStream changes nothing.
    if (fault.point != point || fault.act == nullptr || !faults.Has(fault.mode)) continue;
    Logf("request {}: fault {}", answer.id, fault.name);
    fault.act(answer);
    // For no-answer, whose action is empty, this line is the whole effect.
    if (point == FaultPoint::kInsteadOfAnswer) answer.finished = true;
  }
  return answer.finished;
}

}  // namespace orx::devcluster
