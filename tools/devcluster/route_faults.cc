/*
 * Decides before routing whether a request is held open, refused or left to the handlers.
 * ApplyRouteFaults sorts the request into a Route by method, path and watch parameter, then tries
 * the stall, throttling and unavailability faults in that order. The counts of refusals sit in the
 * shared ClusterState as atomics, since several workers may refuse requests at once.
 * WriteInjectedError stands apart and only shapes the body of an error already chosen.
 */
#include "tools/devcluster/route_faults.h"

#include <optional>
#include <string_view>
#include <vector>

#include "tools/devcluster/cluster_state.h"
#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/log.h"
#include "tools/devcluster/peer_socket.h"

namespace orx::devcluster {
namespace {

// Empty pieces are dropped: "/apis//x/" gives "apis" and "x". The views point into `path`, which
// must outlive them.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    auto slash = path.find('/');
    if (slash != 0) out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

std::optional<Route> RouteOf(const httplib::Request& req) {
  auto seg = Segments(req.path);
  if (seg.empty()) return std::nullopt;
  // The size limits keep resource paths out: /apis/GROUP/VERSION has three segments, and a fourth
  // names a resource.
  if (req.method == "GET" && ((seg[0] == "api" && seg.size() <= 2) || (seg[0] == "apis" && seg.size() <= 3))) {
    return Route::kDiscovery;
  }
  std::string watch = req.get_param_value("watch");
  // Tested before the machine paths, so a machine list with watch=true counts as a watch.
  if (req.method == "GET" && (watch == "true" || watch == "1")) return Route::kWatch;
  // /apis/GROUP/VERSION/RESOURCE, the list across all namespaces
  if (req.method == "GET" && seg.size() == 4 && seg[3] == kMachines) return Route::kMachineList;
  // /apis/GROUP/VERSION/namespaces/NS/RESOURCE[/NAME]
  if (seg.size() < 6 || seg[3] != "namespaces") return std::nullopt;
  if (req.method == "GET" && seg[5] == kMachines) return seg.size() == 6 ? Route::kMachineList : Route::kMachineGet;
  if (req.method == "POST" && seg.size() == 6 && seg[5] == kRequests) return Route::kRequestPost;
  return std::nullopt;
}

// Holds the request until its client goes away or the server stops.
void Stall(ClusterState& state, const httplib::Request& req) {
  int fd = FindConnectedSocket(req.local_port, req.remote_port);
  std::uint64_t cursor = state.store.CurrentVersion();
  const WatchFilter nothing{"", std::nullopt};  // no object has an empty namespace
  std::vector<WatchEvent> ignored;
  // With no socket found, only stopping the store ends the wait. Otherwise the short waits below
  // set how soon a departed client is noticed.
  while (fd < 0 || !PeerHasClosed(fd)) {
    if (state.store.WaitForEvents(cursor, nothing, std::chrono::milliseconds(50), &ignored) ==
        RequestStore::Wait::kStopped) {
      return;
    }
    ignored.clear();
  }
}

}  // namespace

bool ApplyRouteFaults(ClusterState& state, const httplib::Request& req, httplib::Response& res) {
  auto route = RouteOf(req);
  if (!route) return false;
  const Faults& f = state.global_faults;
  if (f.stalled.contains(*route)) {
    Logf("{} {}: fault stall, not answering", req.method, req.target);
    Stall(state, req);
    return true;
  }
  // Indexes the five-slot arrays of ThrottleCounts, so a further Route value needs larger arrays.
  auto idx = static_cast<std::size_t>(*route);
  auto refuse = [&](const std::map<Route, int>& limits, std::array<std::atomic<int>, 5>& counts, int code) {
    auto limit = limits.find(*route);
    // fetch_add returns the count before this request: a limit of 2 refuses at 0 and 1 and lets
    // the third request pass.
    if (limit == limits.end() || counts[idx].fetch_add(1) >= limit->second) return false;
    Logf("{} {}: fault, answering {} with Retry-After {}", req.method, req.target, code, f.retry_after_seconds);
    res.set_header("Retry-After", std::to_string(f.retry_after_seconds));
    // Answered before routing, a request's body may still be unread on the connection.
    res.set_header("Connection", "close");
    WriteError(
        res, code == 429
                 ? ApiError{429, "TooManyRequests",
                            "the server has received too many requests and has asked us to try again later", Json()}
                 : ApiError{503, "ServiceUnavailable", "the server is currently unable to handle the request", Json()});
    return true;
  };
  // Throttling is used up first. With limits of 2 and 1 on one route, the answers are 429, 429,
  // 503, and then the handler's own.
  return refuse(f.throttled, state.throttle_counts.throttled, 429) ||
         refuse(f.unavailable, state.throttle_counts.unavailable, 503);
}

// `error` is taken by value so that its message can be replaced; the status code stays the same in
// both forms.
void WriteInjectedError(httplib::Response& res, const Faults& faults, ApiError error) {
  if (faults.message) error.message = *faults.message;
  if (!faults.Has(FaultMode::kPlainErrors)) return WriteError(res, error);
  res.status = error.code;
  res.set_content(error.message + "\n", "text/plain; charset=utf-8");
}

}  // namespace orx::devcluster
