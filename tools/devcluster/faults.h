// Faults that make the cluster misbehave on purpose, so that clients can be tested against
// each way a real cluster can fail. They are chosen for every machine on the command line or
// per machine in the seed file.
#pragma once

#include <bitset>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"

namespace orx::devcluster {

// The routes whose answers can be replaced by an error status.
enum class Route { kMachineGet, kRequestPost, kWatch, kDiscovery, kMachineList };

// The modes that are simply on or off. Each acts at one point of the cluster's work; the table
// in fault_table.cc says where and what it does.
enum class FaultMode {
  kIncompleteFirst,
  kResponseNumber,
  kExpiryNumber,
  kExpiryMalformed,
  kNoAnswer,
  kDeleted,
  kErrorEvent,
  kDeepEvent,
  kBadBase64,
  kWrongKey,
  kNoPort,
  kUnreachablePort,
  kOddTicket,
  kExpiryPast,
  kStreamCut,
  kFlood,
  kPortOutOfRange,
  kFeatureDisabled,
  kGzipWatch,
  kBlankFlood,
  kPlainErrors,
  kLegacyDiscovery,
  kCount
};

struct Faults {
  // Before the controller answers a request.
  std::chrono::milliseconds delay{0};
  std::bitset<static_cast<std::size_t>(FaultMode::kCount)> modes;
  // With ROUTE:CODE, the status code that replaces the route's answer.
  std::map<Route, int> route_status;
  // With --fault only, for every request of the route: never answered (the connection is held
  // until the client gives up), or the first answers refused with Retry-After.
  std::set<Route> stalled;
  std::map<Route, int> throttled;    // how many answers are 429
  std::map<Route, int> unavailable;  // how many answers are 503
  int retry_after_seconds = 1;
  // Pieces of the answer replaced by the text given, unchecked: the URL that is sealed, the
  // status's proxyAddr and its expiryTime.
  std::optional<std::string> console_url, proxy_addr, expiry_time;
  // Texts a hostile server would choose, taken as they are: the message of the injected route
  // errors, the name every created request gets, and names the machine list adds.
  std::optional<std::string> message, request_name;
  std::vector<std::string> list_names;

  bool Has(FaultMode mode) const { return modes.test(static_cast<std::size_t>(mode)); }
  // Turns on everything that `other` turns on; the longer delay wins.
  void MergeFrom(const Faults& other);
  // The status code that replaces the route's answer, or 0.
  int StatusFor(Route route) const;
};

// Adds one mode, e.g. "no-answer", "delay:2s", "watch:500", "stall:discovery",
// "throttle:machine-get:3", "console-url:file:///etc/passwd" or "message:TEXT".
errors::Status AddFault(std::string_view mode, Faults& faults);

// One line per mode, for the usage text.
std::string FaultModesHelp();

}  // namespace orx::devcluster
