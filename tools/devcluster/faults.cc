/*
 * Builds a Faults value from mode texts, merges two such values and prints the list of modes.
 * AddFault takes one text per call and adds to what the value already holds. It tries the plain
 * switch names first, then splits at the first colon and tries the keyed modes, with ROUTE:CODE
 * last; a text that fits nowhere ends at the unknown-mode error. Switch names come from the fault
 * table and route names from kRoutes, for parsing and help alike.
 */
#include "tools/devcluster/faults.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/text/quote.h"
#include "tools/devcluster/duration.h"
#include "tools/devcluster/fault_table.h"

namespace orx::devcluster {
namespace {

constexpr std::pair<std::string_view, Route> kRoutes[] = {
    {"machine-get", Route::kMachineGet}, {"request-post", Route::kRequestPost}, {"watch", Route::kWatch},
    {"discovery", Route::kDiscovery},    {"machine-list", Route::kMachineList},
};

// "ROUTE" or "ROUTE:COUNT" of the stall and throttle modes.
errors::Result<std::pair<Route, int>> RouteAndCount(std::string_view key, std::string_view value) {
  auto colon = value.find(':');
  // Without a colon the whole value is the name and the count stays 1. "machine-get:3" gives
  // machine-get and 3.
  std::string_view name = value.substr(0, colon);
  int count = 1;
  if (colon != std::string_view::npos) {
    std::string_view digits = value.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars stops at the first character that is no digit without calling it an error, so
    // "3x" is caught only by comparing the end. An empty count, as in "watch:", and one too large
    // for an int fail through ec; 0 and negative numbers fail the last test.
    if (ec != std::errc() || end != digits.data() + digits.size() || count < 1) {
      return errors::Fail(fmt::format("fault {}: invalid count {}", key, text::Quote(digits)));
    }
  }
  for (const auto& [route_name, route] : kRoutes) {
    if (name == route_name) return std::pair{route, count};
  }
  return errors::Fail(fmt::format("fault {}: unknown route {}", key, text::Quote(name)));
}

}  // namespace

// Switches, stalled routes and list names add up, while for the settings that hold one value per
// route or per field the other side wins.
void Faults::MergeFrom(const Faults& other) {
  delay = std::max(delay, other.delay);
  modes |= other.modes;
  // Assigned rather than inserted, because insert would keep the old entry: watch:500 here and
  // watch:404 in other leaves 404.
  for (const auto& [route, code] : other.route_status) route_status[route] = code;
  stalled.insert(other.stalled.begin(), other.stalled.end());
  for (const auto& [route, n] : other.throttled) throttled[route] = n;
  for (const auto& [route, n] : other.unavailable) unavailable[route] = n;
  // 1 is the default and so reads as not given; without this test, merging a value that never set
  // it would reset the one chosen here.
  if (other.retry_after_seconds != 1) retry_after_seconds = other.retry_after_seconds;
  for (auto [mine, theirs] : {std::pair{&console_url, &other.console_url},
                              {&proxy_addr, &other.proxy_addr},
                              {&expiry_time, &other.expiry_time},
                              {&message, &other.message},
                              {&request_name, &other.request_name}}) {
    // A text that was given but is empty still counts as set and replaces ours.
    if (*theirs) *mine = *theirs;
  }
  list_names.insert(list_names.end(), other.list_names.begin(), other.list_names.end());
}

int Faults::StatusFor(Route route) const {
  auto it = route_status.find(route);
  // 0 is free to mean "no fault" because AddFault accepts only 401, 403, 404 and 500.
  return it == route_status.end() ? 0 : it->second;
}

errors::Status AddFault(std::string_view mode, Faults& faults) {
  // A switch must match in full. The names hold no colon, so "no-answer:1" is not taken here and
  // ends as an unknown mode.
  for (const auto& m : SwitchFaults()) {
    if (mode == m.name) {
      faults.modes.set(static_cast<std::size_t>(m.mode));
      return {};
    }
  }
  auto colon = mode.find(':');
  if (colon != std::string_view::npos) {
    // Only the first colon splits: "throttle:machine-get:3" gives the key throttle and the value
    // "machine-get:3", which RouteAndCount splits again.
    std::string_view key = mode.substr(0, colon), value = mode.substr(colon + 1);
    if (key == "stall" || key == "throttle" || key == "unavailable") {
      auto route = RouteAndCount(key, value);
      if (!route) return errors::Fail(route.error());
      if (key == "stall") faults.stalled.insert(route->first);
      // A repeated mode replaces the count and does not add to it: throttle:watch:2 and then
      // throttle:watch:5 leaves 5.
      if (key == "throttle") faults.throttled[route->first] = route->second;
      if (key == "unavailable") faults.unavailable[route->first] = route->second;
      return {};
    }
    if (key == "retry-after") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), faults.retry_after_seconds);
      // 0 is allowed here, unlike in a count. A unit is not: "2s" leaves the s unread and is
      // refused.
      if (ec != std::errc() || end != value.data() + value.size() || faults.retry_after_seconds < 0) {
        return errors::Fail(fmt::format("fault retry-after: invalid seconds {}", text::Quote(value)));
      }
      return {};
    }
    // The rest of the text is the value, colons and all.
    for (auto [name, field] : {std::pair{"console-url", &faults.console_url},
                               {"proxy-addr", &faults.proxy_addr},
                               {"expiry-time", &faults.expiry_time},
                               {"message", &faults.message},
                               {"request-name", &faults.request_name}}) {
      if (key != name) continue;
      *field = std::string(value);
      return {};
    }
    if (key == "list-name") {
      // May be given many times; order and duplicates are kept.
      faults.list_names.emplace_back(value);
      return {};
    }
    if (key == "delay") {
      auto d = ParseDuration(value);
      if (!d) return errors::Fail(errors::Wrap("fault delay", d.error()));
      // Within one Faults value the last delay given counts, even if it is shorter; the longer one
      // wins only in MergeFrom.
      faults.delay = *d;
      return {};
    }
    for (const auto& [name, route] : kRoutes) {
      if (key != name) continue;
      // 401 stands for credentials the server no longer accepts (an expired token).
      constexpr int kCodes[] = {401, 403, 404, 500};
      for (int code : kCodes) {
        // Compared as text, so only the plain decimal form matches and "0500" is refused.
        if (value != std::to_string(code)) continue;
        faults.route_status[route] = code;
        return {};
      }
      // The route is known by now, so the message names the accepted codes instead of calling the
      // mode unknown.
      return errors::Fail(
          fmt::format("fault {}: status must be 401, 403, 404 or 500, not {}", name, text::Quote(value)));
    }
  }
  return errors::Fail(fmt::format("unknown fault mode {}", text::Quote(mode)));
}

// The switch and route lines follow their tables, but the other keyed modes are written out by
// hand, so a new one in AddFault needs its line here too. Names are padded to 18 columns and never
// cut: "unavailable:ROUTE[:N]" has 21 characters and pushes its text to the right.
std::string FaultModesHelp() {
  std::string out = fmt::format("  {:<18} {}\n", "delay:DURATION", "wait this long before answering a request");
  for (const auto& m : SwitchFaults()) out += fmt::format("  {:<18} {}\n", m.name, m.help);
  for (const auto& [name, route] : kRoutes) {
    // The name and ":CODE" are joined first so that the padding counts both.
    out += fmt::format("  {:<18} {}\n", fmt::format("{}:CODE", name),
                       fmt::format("answer {} with 401, 403, 404 or 500", name));
  }
  out += fmt::format("  {:<18} {}\n", "stall:ROUTE", "never answer requests of the route (--fault only)");
  out += fmt::format("  {:<18} {}\n", "throttle:ROUTE[:N]",
                     "answer the route's first N requests (1) with 429 (--fault only)");
  out += fmt::format("  {:<18} {}\n", "unavailable:ROUTE[:N]", "the same with 503 (--fault only)");
  out += fmt::format("  {:<18} {}\n", "retry-after:SECONDS", "the Retry-After of those answers (default 1)");
  out += fmt::format("  {:<18} {}\n", "console-url:TEXT", "seal TEXT as the console URL, unchecked");
  out += fmt::format("  {:<18} {}\n", "proxy-addr:TEXT", "answer with TEXT as proxyAddr, unchecked");
  out += fmt::format("  {:<18} {}\n", "expiry-time:TEXT", "answer with TEXT as expiryTime, unchecked");
  out += fmt::format("  {:<18} {}\n", "message:TEXT", "the message of the ROUTE:CODE answers (--fault only)");
  out += fmt::format("  {:<18} {}\n", "request-name:TEXT", "the name of every created request (--fault only)");
  out += fmt::format("  {:<18} {}\n", "list-name:TEXT", "one more name in the machine list (--fault only)");
  return out;
}

}  // namespace orx::devcluster
