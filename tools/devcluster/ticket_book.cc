/*
 * Keeps a mutex-guarded map from ticket text to its grant and a used flag; redeemed entries stay
 * in the map, so a second try reports kUsed instead of kUnknown.
 */
#include "tools/devcluster/ticket_book.h"

namespace orx::devcluster {

void TicketBook::Add(const std::string& ticket, TicketGrant grant) {
  std::lock_guard lock(mu_);
  tickets_[ticket] = Entry{std::move(grant), false};
}

TicketBook::Outcome TicketBook::Redeem(const std::string& ticket, const std::string& namespace_name,
                                       const std::string& uid, std::chrono::system_clock::time_point now,
                                       TicketGrant* grant) {
  std::lock_guard lock(mu_);
  auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return Outcome::kUnknown;
  Entry& e = it->second;
  *grant = e.grant;
  // Checked before expiry, so a redeemed ticket still reports kUsed once its time has passed;
  // `now` equal to the expiry already counts as expired.
  if (e.used) return Outcome::kUsed;
  if (now >= e.grant.expiry) return Outcome::kExpired;
  if ((!namespace_name.empty() && namespace_name != e.grant.namespace_name) ||
      (!uid.empty() && uid != e.grant.request_uid)) {
    return Outcome::kMismatch;
  }
  e.used = true;
  return Outcome::kGranted;
}

}  // namespace orx::devcluster
