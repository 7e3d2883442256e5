// The controller's answer to one console request while it is made: the normal path fills in the
// pieces in this order, and the fault modes change them at its hooks (see fault_table.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/crypto/rsa_key.h"
#include "tools/devcluster/request_store.h"

namespace orx::devcluster {

struct ConsoleAnswer {
  RequestStore& store;
  std::string ns, name;      // of the request
  std::string id;            // "ns/name", for the log
  int unreachable_port = 0;  // a port on 127.0.0.1 that refuses connections

  std::string ticket{};
  std::chrono::system_clock::time_point expiry{};
  int port = 0;  // of the console host
  bool url_has_port = true;
  std::optional<crypto::PublicKey> key{};  // the URL is sealed to it
  std::string response{};                  // the sealed URL in Base64
  std::string expiry_text{};
  bool cut_event = false;  // the answer's watch event breaks off halfway
  bool finished = false;   // nothing more is to be done
};

}  // namespace orx::devcluster
