// A watch of API objects: the GET with watch=true, read as a stream of events. The caller drives
// it: Next waits (in the connection's poll, never spinning) for the next event or a deadline.
//
//   auto deadline = Watch::Clock::now() + std::chrono::seconds(120);
//   for (;;) {
//     auto next = watch->Next(deadline);
//     if (next.outcome != Watch::Outcome::kEvent) break;  // time-out, or the stream ended
//     ... next.event.type, next.event.object ...
//   }
//   watch->Stop();
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "platform/errors/error.h"
#include "platform/kube/rest/watch_event.h"
#include "platform/kube/transport/transport.h"

namespace orx::kube::rest {

class Watch {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { kEvent, kTimeout, kClosed };
  struct Result {
    Outcome outcome = Outcome::kClosed;
    WatchEvent event;  // for kEvent
  };

  // A line of the stream may not be longer than this.
  static constexpr std::size_t kMaxEventBytes = 16 << 20;

  // Sends the request and returns once the server accepted it. An answer that is not 2xx is the
  // API error (ErrorFromResponse), with its status.
  static errors::Result<std::unique_ptr<Watch>> Start(const std::shared_ptr<transport::Transport>& transport,
                                                      const transport::HttpRequest& request);
  ~Watch();

  // The next event; kTimeout once the deadline has passed, even while events are still queued;
  // kClosed once the stream has ended or
  // Stop was called (events that arrived before the end are handed out first). A line that cannot
  // be decoded becomes an "ERROR" event and ends the stream; a partial last line is dropped.
  Result Next(Clock::time_point deadline);

  // Closes the stream; Next answers kClosed from then on.
  void Stop();
  bool stopped() const { return stopped_; }

  // Why the stream ended, when the connection broke rather than closing cleanly.
  std::optional<errors::Error> failure() const;

 private:
  Watch() = default;
  void Take(std::string_view piece);
  Result Pop();

  std::unique_ptr<transport::ResponseStream> stream_;
  LineSplitter splitter_{kMaxEventBytes};
  std::deque<std::pair<WatchEvent, std::size_t>> queue_;
  std::size_t queued_bytes_ = 0;
  bool broken_ = false;  // an ERROR event for an unreadable line is queued; nothing more is read
  bool stopped_ = false;
};

}  // namespace orx::kube::rest
