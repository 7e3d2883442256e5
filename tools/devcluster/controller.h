// The virtual machine controller's console side: answers each new console request with a
// one-time console URL encrypted to the request's public key, an expiry time and, when
// configured, a proxy address.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/rsa_key.h"
#include "tools/devcluster/faults.h"
#include "tools/devcluster/machine_catalog.h"
#include "tools/devcluster/request_store.h"
#include "tools/devcluster/ticket_book.h"

namespace orx::devcluster {

struct ConsoleAnswer;

struct ControllerConfig {
  Faults global_faults;
  std::chrono::milliseconds expiry{std::chrono::minutes(5)};
  std::string proxy_addr;    // empty: none
  int console_port = 0;      // where the console host listens
  int unreachable_port = 0;  // a port on 127.0.0.1 that refuses connections
};

class Controller {
 public:
  Controller(ControllerConfig config, RequestStore& store, const MachineCatalog& machines, TicketBook& tickets);
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  void Start();
  void Stop();
  // A request was created; it is answered after the delay its machine's faults ask for.
  void Enqueue(const std::string& ns, const std::string& name, const std::string& machine);

 private:
  struct Work {
    std::chrono::steady_clock::time_point due;
    std::string ns, name;
    bool operator>(const Work& o) const { return due > o.due; }
  };

  void Run();
  // Makes the answer along the normal path; the request's faults act at its hooks (fault_table.h).
  void Answer(const std::string& ns, const std::string& name);
  // The stages of the answer, one per hook: false when the answer cannot go on.
  bool MakeTicket(ConsoleAnswer& a) const;
  bool Seal(ConsoleAnswer& a, const Faults& faults, TicketGrant grant);
  void Publish(const ConsoleAnswer& a, const Faults& faults, const std::string& machine);
  // Why the request cannot be answered, or nothing when it can.
  std::optional<std::string> Refusal(const Json& request, const std::string& ns,
                                     std::optional<crypto::PublicKey>* key) const;

  const ControllerConfig config_;
  RequestStore& store_;
  const MachineCatalog& machines_;
  TicketBook& tickets_;

  std::mutex mu_;
  std::condition_variable wake_;
  std::priority_queue<Work, std::vector<Work>, std::greater<>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orx::devcluster
