/*
 * Carries one API request from its parts to a RawResult. RESTClient::Verb makes a Request that
 * shares the client's transport, the setters fill it, and Send builds the path and hands
 * everything to the transport; Do is Send followed by Wait. A failure before the request is under
 * way is stored in the PendingResult instead of being returned by Send, so callers learn of every
 * error in one place, the result of Wait.
 */
#include "platform/kube/rest/rest_client.h"

#include <utility>

#include "platform/kube/rest/api_errors.h"

namespace orx::kube::rest {

Request::Request(std::shared_ptr<transport::Transport> transport, std::string method)
    : transport_(std::move(transport)), method_(std::move(method)) {}

Request& Request::AbsPath(std::initializer_list<std::string_view> segments) {
  path_.Prefix(segments);
  return *this;
}

Request& Request::Namespace(std::string_view ns) {
  path_.Namespace(ns);
  return *this;
}

Request& Request::Resource(std::string_view resource) {
  path_.Resource(resource);
  return *this;
}

Request& Request::Name(std::string_view name) {
  path_.Name(name);
  return *this;
}

Request& Request::Param(std::string_view key, std::string_view value) {
  path_.Param(key, value);
  return *this;
}

Request& Request::Body(std::string raw_json) {
  body_ = std::move(raw_json);
  return *this;
}

Request& Request::Timeout(std::chrono::milliseconds limit) {
  timeout_ = limit;
  return *this;
}

Request& Request::MaxBodyBytes(std::size_t limit) {
  max_body_bytes_ = limit;
  return *this;
}

Request& Request::Accept(std::string media_types) {
  accept_ = std::move(media_types);
  return *this;
}

Request& Request::Eager() {
  eager_ = true;
  return *this;
}

RawResult Request::Do() { return Send().Wait(); }

PendingResult Request::Send() {
  PendingResult pending;
  // Copied into the result because Wait needs them to word an error, and the Request may be gone
  // by then.
  pending.method_ = method_;
  pending.resource_ = path_.resource();
  pending.name_ = path_.name();
  auto path = path_.Build();
  if (!path) {
    pending.early_.error = path.error();
    return pending;
  }
  transport::HttpRequest request;
  request.method = method_;
  request.path = std::move(*path);
  // The body is moved out, so a Request with a body is good for one Send; set the body again
  // before sending another.
  request.body = std::move(body_);
  if (!accept_.empty()) request.accept = accept_;
  request.wait_to_multiplex = !eager_;
  request.time_limit = timeout_;
  request.max_body_bytes = max_body_bytes_;
  auto sent = transport_->Send(request);
  if (!sent) {
    pending.early_.error = sent.error();
    return pending;
  }
  pending.pending_ = std::move(*sent);
  return pending;
}

RawResult PendingResult::Wait() {
  RawResult taken;
  taken.error = errors::Error("the result was collected already");
  // Nothing is in flight, so the stored failure is handed out and the "collected already" error
  // takes its place for the next call.
  if (!pending_) return std::exchange(early_, std::move(taken));
  // Set before waiting: once `pending_` is reset below, a second Wait takes the branch above and
  // finds this error.
  early_ = std::move(taken);
  RawResult result;
  auto response = pending_->Wait();
  pending_.reset();
  if (!response) {
    result.error = response.error();
    return result;
  }
  result.status_code = response->status;
  result.content_type = std::move(response->content_type);
  result.body = std::move(response->body);
  // 200 to 206 are success, as for the standard client.
  if (response->status < 200 || response->status > 206) {
    // Type and body are copied, not moved, because the caller gets the raw answer along with the
    // error. The status in the error can differ from `status_code`, since ErrorFromResponse
    // prefers a code given in a Status body.
    transport::HttpResponse for_error{response->status, result.content_type, result.body};
    result.error = ErrorFromResponse(for_error, method_, resource_, name_);
  }
  return result;
}

RESTClient::RESTClient(std::shared_ptr<transport::Transport> transport) : transport_(std::move(transport)) {}

// The Request gets its own share of the transport, so it stays usable after the client is
// destroyed.
Request RESTClient::Verb(std::string method) const { return Request(transport_, std::move(method)); }

}  // namespace orx::kube::rest
