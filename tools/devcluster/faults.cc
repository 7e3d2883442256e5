#include "tools/devcluster/faults.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <utility>

#include "platform/text/quote.h"
#include "tools/devcluster/duration.h"

namespace orx::devcluster {
namespace {

struct FlagMode {
  std::string_view name;
  bool Faults::*flag;
  std::string_view help;
};

constexpr FlagMode kFlagModes[] = {
    {"incomplete-first", &Faults::incomplete_first, "first a status with a response but no expiryTime"},
    {"response-number", &Faults::response_number, "first a status whose response is a number"},
    {"expiry-number", &Faults::expiry_number, "first a status whose expiryTime is a number"},
    {"expiry-malformed", &Faults::expiry_malformed, "first a status whose expiryTime is a date without a time"},
    {"no-answer", &Faults::no_answer, "never answer"},
    {"deleted", &Faults::deleted, "delete the request instead of answering"},
    {"error-event", &Faults::error_event, "send an ERROR watch event instead of answering"},
    {"deep-event", &Faults::deep_event, "send a MODIFIED event nested a million levels deep instead of answering"},
    {"bad-base64", &Faults::bad_base64, "a response that is not Base64"},
    {"wrong-key", &Faults::wrong_key, "encrypt the answer to another key"},
    {"no-port", &Faults::no_port, "a console URL without a port"},
    {"unreachable-port", &Faults::unreachable_port, "a console URL whose port accepts no connection"},
    {"odd-ticket", &Faults::odd_ticket, "a ticket that holds \"+\", \"=\" and a blank"},
    {"expiry-past", &Faults::expiry_past, "an expiryTime that has already passed"},
    {"stream-cut", &Faults::stream_cut, "watches break off in the middle of the answer's event"},
    {"flood", &Faults::flood, "watches send BOOKMARK events as fast as they can"},
    {"port-out-of-range", &Faults::port_out_of_range, "a console port above 65535 that wraps onto the console host"},
    {"feature-disabled", &Faults::feature_disabled, "refuse creation with \"web console feature not enabled\""},
};

constexpr std::pair<std::string_view, Route> kRoutes[] = {
    {"machine-get", Route::kMachineGet},
    {"request-post", Route::kRequestPost},
    {"watch", Route::kWatch},
    {"discovery", Route::kDiscovery},
    {"machine-list", Route::kMachineList},
};

// "ROUTE" or "ROUTE:COUNT" of the stall and throttle modes.
errors::Result<std::pair<Route, int>> RouteAndCount(std::string_view key, std::string_view value) {
  auto colon = value.find(':');
  std::string_view name = value.substr(0, colon);
  int count = 1;
  if (colon != std::string_view::npos) {
    std::string_view digits = value.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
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

void Faults::MergeFrom(const Faults& other) {
  delay = std::max(delay, other.delay);
  for (const auto& mode : kFlagModes) {
    if (other.*mode.flag) this->*mode.flag = true;
  }
  for (const auto& [route, code] : other.route_status) route_status[route] = code;
  stalled.insert(other.stalled.begin(), other.stalled.end());
  for (const auto& [route, n] : other.throttled) throttled[route] = n;
  for (const auto& [route, n] : other.unavailable) unavailable[route] = n;
  if (other.retry_after_seconds != 1) retry_after_seconds = other.retry_after_seconds;
}

int Faults::StatusFor(Route route) const {
  auto it = route_status.find(route);
  return it == route_status.end() ? 0 : it->second;
}

errors::Status AddFault(std::string_view mode, Faults& faults) {
  for (const auto& m : kFlagModes) {
    if (mode == m.name) {
      faults.*m.flag = true;
      return {};
    }
  }
  auto colon = mode.find(':');
  if (colon != std::string_view::npos) {
    std::string_view key = mode.substr(0, colon), value = mode.substr(colon + 1);
    if (key == "stall" || key == "throttle" || key == "unavailable") {
      auto route = RouteAndCount(key, value);
      if (!route) return errors::Fail(route.error());
      if (key == "stall") faults.stalled.insert(route->first);
      if (key == "throttle") faults.throttled[route->first] = route->second;
      if (key == "unavailable") faults.unavailable[route->first] = route->second;
      return {};
    }
    if (key == "retry-after") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), faults.retry_after_seconds);
      if (ec != std::errc() || end != value.data() + value.size() || faults.retry_after_seconds < 0) {
        return errors::Fail(fmt::format("fault retry-after: invalid seconds {}", text::Quote(value)));
      }
      return {};
    }
    if (key == "delay") {
      auto d = ParseDuration(value);
      if (!d) return errors::Fail(errors::Wrap("fault delay", d.error()));
      faults.delay = *d;
      return {};
    }
    for (const auto& [name, route] : kRoutes) {
      if (key != name) continue;
      if (value != "403" && value != "404" && value != "500") {
        return errors::Fail(fmt::format("fault {}: status must be 403, 404 or 500, not {}", name, text::Quote(value)));
      }
      faults.route_status[route] = value[0] == '5' ? 500 : value[2] == '3' ? 403 : 404;
      return {};
    }
  }
  return errors::Fail(fmt::format("unknown fault mode {}", text::Quote(mode)));
}

std::string FaultModesHelp() {
  std::string out = fmt::format("  {:<18} {}\n", "delay:DURATION", "wait this long before answering a request");
  for (const auto& m : kFlagModes) out += fmt::format("  {:<18} {}\n", m.name, m.help);
  for (const auto& [name, route] : kRoutes) {
    out += fmt::format("  {:<18} {}\n", fmt::format("{}:CODE", name), fmt::format("answer {} with 403, 404 or 500", name));
  }
  out += fmt::format("  {:<18} {}\n", "stall:ROUTE", "never answer requests of the route (--fault only)");
  out += fmt::format("  {:<18} {}\n", "throttle:ROUTE[:N]", "answer the route's first N requests (1) with 429 (--fault only)");
  out += fmt::format("  {:<18} {}\n", "unavailable:ROUTE[:N]", "the same with 503 (--fault only)");
  out += fmt::format("  {:<18} {}\n", "retry-after:SECONDS", "the Retry-After of those answers (default 1)");
  return out;
}

}  // namespace orx::devcluster
