#include "tools/devcluster/faults.h"

#include <algorithm>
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
    {"feature-disabled", &Faults::feature_disabled, "refuse creation with \"web console feature not enabled\""},
};

constexpr std::pair<std::string_view, Route> kRoutes[] = {
    {"machine-get", Route::kMachineGet},
    {"request-post", Route::kRequestPost},
    {"watch", Route::kWatch},
    {"discovery", Route::kDiscovery},
};

}  // namespace

void Faults::MergeFrom(const Faults& other) {
  delay = std::max(delay, other.delay);
  for (const auto& mode : kFlagModes) {
    if (other.*mode.flag) this->*mode.flag = true;
  }
  for (const auto& [route, code] : other.route_status) route_status[route] = code;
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
  return out;
}

}  // namespace orx::devcluster
