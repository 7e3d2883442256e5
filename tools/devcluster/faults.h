// Faults that make the cluster misbehave on purpose, so that clients can be tested against
// each way a real cluster can fail. They are chosen for every machine on the command line or
// per machine in the seed file.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::devcluster {

// The routes whose answers can be replaced by an error status.
enum class Route { kMachineGet, kRequestPost, kWatch, kDiscovery, kMachineList };

struct Faults {
  // Before the controller answers a request.
  std::chrono::milliseconds delay{0};
  // Statuses written before the real answer, in this order.
  bool incomplete_first = false;   // response without expiryTime
  bool response_number = false;    // response as a JSON number
  bool expiry_number = false;      // expiryTime as a JSON number
  bool expiry_malformed = false;   // expiryTime that is not a date and time
  // Instead of an answer.
  bool no_answer = false;
  bool deleted = false;
  bool error_event = false;
  bool deep_event = false;  // a MODIFIED event whose status nests a million levels deep
  // Variations of the answer.
  bool bad_base64 = false;
  bool wrong_key = false;
  bool no_port = false;
  bool unreachable_port = false;
  bool odd_ticket = false;  // "+", "=" and a blank in the ticket
  bool expiry_past = false;
  bool stream_cut = false;  // watches break off in the middle of the answer's event
  bool flood = false;       // watches send BOOKMARK events as fast as they can
  bool port_out_of_range = false;  // the console port plus 65536, which wraps onto the real one
  // On create.
  bool feature_disabled = false;
  std::map<Route, int> route_status;
  // With --fault only, for every request of the route: never answered (the connection is held
  // until the client gives up), or the first answers refused with Retry-After.
  std::set<Route> stalled;
  std::map<Route, int> throttled;    // how many answers are 429
  std::map<Route, int> unavailable;  // how many answers are 503
  int retry_after_seconds = 1;

  // Turns on everything that `other` turns on; the longer delay wins.
  void MergeFrom(const Faults& other);
  // The status code that replaces the route's answer, or 0.
  int StatusFor(Route route) const;
};

// Adds one mode, e.g. "no-answer", "delay:2s", "watch:500", "stall:discovery" or
// "throttle:machine-get:3".
errors::Status AddFault(std::string_view mode, Faults& faults);

// One line per mode, for the usage text.
std::string FaultModesHelp();

}  // namespace orx::devcluster
