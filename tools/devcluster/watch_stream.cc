/*
 * Answers watch requests with a chunked stream of JSON lines, one event to a line.
 * ParseWatchFilter turns the selectors into a filter; StartWatch then settles faults, permission,
 * starting version and deadline before any of the body is sent. The HTTP library calls Pump
 * repeatedly with the shared Stream, whose cursor records how far the store's changes have been
 * delivered. Finish ends the body in an orderly way, while a false return from Pump breaks it off.
 */
#include "tools/devcluster/watch_stream.h"

#include <fmt/format.h>

#include <charconv>
#include <memory>

#include "platform/text/json.h"
#include "platform/text/quote.h"
#include "tools/devcluster/gzip_body.h"
#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/peer_socket.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {
namespace {

using Clock = std::chrono::steady_clock;

// Without timeoutSeconds a watch ends after half an hour, as on a real server.
constexpr std::chrono::seconds kDefaultWatchLimit{1800};
// Limits how long one Pump call blocks in the store, so a departed client or a passed deadline is
// noticed within about this time.
constexpr std::chrono::milliseconds kPollInterval{200};

// State of one watch between Pump calls. The content provider holds it by shared pointer because
// StartWatch returns before the body is sent; `state` is not owned and must outlive the stream.
struct Stream {
  ClusterState* state = nullptr;
  WatchFilter filter;
  std::uint64_t cursor = 0;
  std::vector<Json> initial;
  bool initial_sent = false;
  Clock::time_point deadline;
  int local_port = 0, remote_port = 0;
  int fd = -2;  // -2: not looked up yet
  bool flood = false;
  bool blank_flood = false;
  std::unique_ptr<GzipBody> gzip;  // null: the body goes out as it is
};

// The false tells the compressor that more data follows; Finish passes true once, at the end.
bool Send(Stream& s, httplib::DataSink& sink, std::string_view data) {
  if (!s.gzip) return sink.write(data.data(), data.size());
  std::string packed = s.gzip->Compress(data, false);
  return sink.write(packed.data(), packed.size());
}

// The end of the body; a compressed one gets its gzip trailer first.
void Finish(Stream& s, httplib::DataSink& sink) {
  if (s.gzip) {
    std::string trailer = s.gzip->Compress({}, true);
    sink.write(trailer.data(), trailer.size());
  }
  sink.done();
}

bool WriteEvent(Stream& s, httplib::DataSink& sink, const std::string& type, const Json& object, bool cut = false) {
  std::string line = text::JsonCompact(Json{{"type", type}, {"object", object}}) + "\n";
  // Half a line goes out without its newline, for example 50 of 100 bytes, and the false return
  // makes Pump break off, so the client sees an event torn in the middle.
  if (cut) {
    Send(s, sink, std::string_view(line).substr(0, line.size() / 2));
    return false;
  }
  return Send(s, sink, line);
}

// A burst of BOOKMARK events, then a look at whether the client is still there.
bool Flood(Stream& s, httplib::DataSink& sink) {
  if (s.fd == -2) s.fd = FindConnectedSocket(s.local_port, s.remote_port);
  const Json bookmark = {{"kind", "VirtualMachineWebConsoleRequest"},
                         {"apiVersion", kGroupVersion},
                         {"metadata", {{"resourceVersion", std::to_string(s.cursor)}}}};
  // Sent in bursts so that the check for a closed peer runs between them and not after each event.
  for (int i = 0; i < 256; ++i) {
    if (!WriteEvent(s, sink, "BOOKMARK", bookmark)) return false;
  }
  return !(s.fd >= 0 && PeerHasClosed(s.fd));
}

// Blank lines, which a client skips: compressed, a few bytes on the wire stand for megabytes.
bool BlankFlood(Stream& s, httplib::DataSink& sink) {
  if (s.fd == -2) s.fd = FindConnectedSocket(s.local_port, s.remote_port);
  // 1,048,576 newlines, built once and shared by all streams.
  static const std::string kBlanks(1 << 20, '\n');
  if (!Send(s, sink, kBlanks)) return false;
  return !(s.fd >= 0 && PeerHasClosed(s.fd));
}

// Returns true to be called again and false to abort the response. The two flood modes skip the
// initial objects, the store and the deadline, and go on until a write fails or the peer closes.
bool Pump(Stream& s, httplib::DataSink& sink) {
  if (s.blank_flood) return BlankFlood(s, sink);
  if (s.flood) return Flood(s, sink);
  if (!s.initial_sent) {
    s.initial_sent = true;
    for (const auto& object : s.initial) {
      if (!WriteEvent(s, sink, "ADDED", object)) return false;
    }
    s.initial.clear();
  }
  if (s.fd == -2) s.fd = FindConnectedSocket(s.local_port, s.remote_port);
  auto now = Clock::now();
  // Waits for the shorter of the poll interval and the time left: with 50 ms to go it waits 50,
  // and past the deadline zero instead of a negative time.
  auto wait =
      std::min<Clock::duration>(kPollInterval, std::max<Clock::duration>(s.deadline - now, Clock::duration::zero()));
  std::vector<WatchEvent> events;
  switch (s.state->store.WaitForEvents(s.cursor, s.filter, std::chrono::duration_cast<std::chrono::milliseconds>(wait),
                                       &events)) {
    case RequestStore::Wait::kStopped:
      Finish(s, sink);
      return true;
    case RequestStore::Wait::kExpired:
      // The 200 status has already been sent, so the failure can only be reported as an event
      // inside the stream.
      WriteEvent(s, sink, "ERROR", StatusBody(Expired("too old resource version")));
      Finish(s, sink);
      return true;
    case RequestStore::Wait::kEvents:
      for (const auto& e : events) {
        // A ready-made line is sent exactly as it stands; otherwise the event is built from its
        // type and object.
        bool written = e.line.empty() ? WriteEvent(s, sink, e.type, e.object, e.cut) : Send(s, sink, e.line);
        if (!written) return false;
      }
      break;
    case RequestStore::Wait::kTimeout:
      break;
  }
  // An idle watch writes nothing, so no failed write would reveal that the client has gone;
  // without this check the stream would stay until its deadline.
  if (s.fd >= 0 && PeerHasClosed(s.fd)) return false;
  if (Clock::now() >= s.deadline) {
    Finish(s, sink);
    return true;
  }
  return true;
}

}  // namespace

// The terms of a field selector must all hold. The namespace comes from `ns`, and a selector can
// confirm it but not change it.
std::expected<WatchFilter, ApiError> ParseWatchFilter(const httplib::Request& req, const std::string& ns) {
  WatchFilter filter{ns, std::nullopt};
  if (!req.get_param_value("labelSelector").empty()) {
    return std::unexpected(BadRequest("label selectors are not supported by this server"));
  }
  const std::string selector_text = req.get_param_value("fieldSelector");
  std::string_view selector = selector_text;
  bool matches_nothing = false;
  while (!selector.empty()) {
    auto comma = selector.find(',');
    std::string_view term = selector.substr(0, comma);
    // After the last term the rest is empty and the loop ends, so a trailing comma is accepted,
    // while an empty term between two commas fails for lack of "=".
    selector = comma == std::string_view::npos ? std::string_view() : selector.substr(comma + 1);
    // Tested before the split at "=", which would otherwise read "metadata.name!=a" as a key
    // ending in "!".
    if (term.find("!=") != std::string_view::npos) {
      return std::unexpected(BadRequest(fmt::format("field selector {}: only \"=\" and \"==\" are supported", term)));
    }
    auto eq = term.find('=');
    if (eq == std::string_view::npos)
      return std::unexpected(BadRequest(fmt::format("invalid field selector: {}", term)));
    std::string_view key = term.substr(0, eq), value = term.substr(eq + 1);
    // For "metadata.name==web" the split at the first "=" leaves "=web", and this drops the second
    // sign.
    if (value.starts_with("=")) value.remove_prefix(1);
    if (key == "metadata.name") {
      // Two different names cannot both hold, so the filter selects nothing; repeating the same
      // name is harmless.
      if (filter.name && *filter.name != value) matches_nothing = true;
      filter.name = std::string(value);
    } else if (key == "metadata.namespace") {
      if (value != ns) matches_nothing = true;
    } else {
      return std::unexpected(BadRequest(
          fmt::format("\"{}\" is not a known field selector: only \"metadata.name\", \"metadata.namespace\"", key)));
    }
  }
  // No object has an empty namespace, so this filter selects nothing.
  if (matches_nothing) filter.namespace_name.clear();
  return filter;
}

void StartWatch(ClusterState& state, const httplib::Request& req, httplib::Response& res, const WatchFilter& filter) {
  std::string ns = req.matches[1];
  Faults faults = state.global_faults;
  // Faults of a single machine apply just when the watch names an existing request, whose spec
  // gives the machine; otherwise the global faults stand.
  if (filter.name) {
    if (auto object = state.store.Get(ns, *filter.name)) {
      faults = state.machines.FaultsFor(state.global_faults, ns, (*object)["spec"]["name"].get<std::string>());
    }
  }
  // An injected status comes before the permission check, so it is also returned for a namespace
  // the caller may not use.
  if (int code = faults.StatusFor(Route::kWatch))
    return WriteInjectedError(res, faults, InjectedFault(code, "watch", kRequests, "", ns));
  if (!state.MayUse(ns)) return WriteError(res, Forbidden("watch", kRequests, "", ns));

  auto s = std::make_shared<Stream>();
  s->state = &state;
  s->filter = filter;
  s->local_port = req.local_port;
  s->remote_port = req.remote_port;
  s->flood = faults.Has(FaultMode::kFlood);
  s->blank_flood = faults.Has(FaultMode::kBlankFlood);
  if (faults.Has(FaultMode::kGzipWatch)) {
    s->gzip = std::make_unique<GzipBody>();
    res.set_header("Content-Encoding", "gzip");
  }
  std::string rv = req.get_param_value("resourceVersion");
  if (rv.empty() || rv == "0") {
    // From now on, after the current objects as ADDED events.
    auto [items, version] = state.store.List(filter);
    s->initial = std::move(items);
    // The cursor is the version that came with the list, so changes made after it follow as events
    // without a gap or a repeat.
    s->cursor = version;
  } else {
    auto [end, ec] = std::from_chars(rv.data(), rv.data() + rv.size(), s->cursor);
    // from_chars stops at the first character it cannot use, so the end is compared too; otherwise
    // "12x" would pass as 12.
    if (ec != std::errc() || end != rv.data() + rv.size()) {
      return WriteError(res, BadRequest(fmt::format("invalid resource version {}", text::Quote(rv))));
    }
  }
  auto limit = std::chrono::duration_cast<Clock::duration>(kDefaultWatchLimit);
  if (std::string t = req.get_param_value("timeoutSeconds"); !t.empty()) {
    long long seconds = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), seconds);
    if (ec != std::errc() || end != t.data() + t.size() || seconds < 0) {
      return WriteError(res, BadRequest(fmt::format("invalid timeoutSeconds {}", text::Quote(t))));
    }
    // Zero keeps the default, and a longer time is cut to it: 60 gives 60 seconds, 7200 gives
    // 1800.
    if (seconds > 0)
      limit = std::min(limit, std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)));
  }
  s->deadline = Clock::now() + limit;
  res.status = 200;
  res.set_header("Cache-Control", "no-cache, private");
  // Not plain "application/json": the HTTP library would compress that, and a compressed
  // stream holds events back until enough bytes follow them.
  res.set_chunked_content_provider("application/json;stream=watch",
                                   [s](std::size_t, httplib::DataSink& sink) { return Pump(*s, sink); });
}

}  // namespace orx::devcluster
