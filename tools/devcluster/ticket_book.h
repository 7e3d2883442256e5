// One-time console tickets: issued by the controller with each answer, redeemed once at the
// console page.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace orx::devcluster {

struct TicketGrant {
  std::string namespace_name;
  std::string machine;
  std::string request_name;
  std::string request_uid;
  std::chrono::system_clock::time_point expiry;
};

class TicketBook {
 public:
  enum class Outcome { kGranted, kUnknown, kUsed, kExpired, kMismatch };

  void Add(const std::string& ticket, TicketGrant grant);
  // Grants the ticket once. A namespace or uid that the caller passes must match the request
  // the ticket was issued for; a mismatch leaves the ticket unused.
  Outcome Redeem(const std::string& ticket, const std::string& namespace_name, const std::string& uid,
                 std::chrono::system_clock::time_point now, TicketGrant* grant);

 private:
  struct Entry {
    TicketGrant grant;
    bool used = false;
  };
  std::mutex mu_;
  std::map<std::string, Entry> tickets_;
};

}  // namespace orx::devcluster
