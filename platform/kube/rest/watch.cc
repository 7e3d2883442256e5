/*
 * Turns one streamed response into a queue of events the caller takes one at a time. Start hands
 * Take to the transport as its sink; Take cuts the bytes into lines, decodes them and queues the
 * events, and Next runs the connection only when the queue is empty. The bytes still queued decide
 * when reading pauses, and Pop resumes it.
 */
#include "platform/kube/rest/watch.h"

#include <fmt/format.h>

#include "platform/kube/rest/api_errors.h"
#include "platform/text/unicode.h"

namespace orx::kube::rest {

errors::Result<std::unique_ptr<Watch>> Watch::Start(const std::shared_ptr<transport::Transport>& transport,
                                                    const transport::HttpRequest& request) {
  std::unique_ptr<Watch> watch(new Watch());
  Watch* self = watch.get();
  // The callbacks keep a raw pointer, so the Watch is on the heap before the request starts and
  // its address does not change when the unique_ptr is returned.
  auto stream = transport->Stream(
      request, [self](std::string_view piece) { self->Take(piece); },
      // Reading pauses while this much waits for the caller.
      [self] { return self->queued_bytes_ >= kMaxEventBytes; });
  if (!stream) return errors::Fail(stream.error());
  const transport::HttpResponse& response = (*stream)->response();
  if (response.status < 200 || response.status > 299) {
    if ((*stream)->failure()) return errors::Fail(*(*stream)->failure());
    return errors::Fail(ErrorFromResponse(response, request.method));
  }
  watch->stream_ = std::move(*stream);
  return watch;
}

Watch::~Watch() { Stop(); }

void Watch::Take(std::string_view piece) {
  if (broken_) return;
  std::vector<std::string> lines;
  bool fits = splitter_.Feed(piece, lines);
  for (const auto& line : lines) {
    if (text::IsAllSpace(line)) continue;
    auto event = DecodeWatchEvent(line);
    if (!event) {
      queue_.emplace_back(ErrorEvent("unable to decode an event from the watch stream: " + event.error().message()), 0);
      broken_ = true;
      return;
    }
    // The line's length stands for the event's size: three queued lines of 6 MiB make 18 and pass
    // the 16 MiB bound, and popping one leaves 12, which lets reading resume.
    queued_bytes_ += line.size();
    queue_.emplace_back(std::move(*event), line.size());
  }
  // Checked after the loop, so the complete lines ahead of the overlong one are queued before its
  // error.
  if (!fits) {
    queue_.emplace_back(
        ErrorEvent(fmt::format("unable to decode an event from the watch stream: an event is longer than {} bytes",
                               kMaxEventBytes)),
        0);
    broken_ = true;
  }
}

Watch::Result Watch::Pop() {
  auto [event, size] = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= size;
  if (broken_ && queue_.empty()) {
    // The unreadable line ends the stream, as in the standard client.
    if (stream_) stream_->Close();
  } else if (stream_ && queued_bytes_ < kMaxEventBytes) {
    stream_->Resume();
  }
  return {Outcome::kEvent, std::move(event)};
}

Watch::Result Watch::Next(Clock::time_point deadline) {
  if (stopped_) return {};
  // Before anything is handed out: a server that floods events must not outlast the deadline.
  if (Clock::now() >= deadline) return {Outcome::kTimeout, {}};
  if (!queue_.empty()) return Pop();
  if (broken_) return {};
  auto progress = stream_->Pump(deadline, [this] { return !queue_.empty(); });
  // Looked at before the progress, so events that came in together with the end or the time-out
  // are not lost.
  if (!queue_.empty()) return Pop();
  if (progress == transport::ResponseStream::Progress::kTimeout) return {Outcome::kTimeout, {}};
  return {};
}

void Watch::Stop() {
  if (stopped_) return;
  stopped_ = true;
  queue_.clear();
  queued_bytes_ = 0;
  if (stream_) stream_->Close();
}

std::optional<errors::Error> Watch::failure() const { return stream_ ? stream_->failure() : std::nullopt; }

}  // namespace orx::kube::rest
