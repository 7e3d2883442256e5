// The untyped REST client: requests on absolute paths with raw JSON bodies. The raw answer is
// kept also when the request fails, and errors carry the HTTP status (IsForbidden, IsNotFound).
//
//   auto result = client.Get().AbsPath({"/apis/vm.orx.dev", "v1alpha2"}).Namespace(ns)
//                     .Resource("virtualmachines").Name(name).Do();
//   if (result.error && IsNotFound(*result.error)) ...
#pragma once

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/rest/request_path.h"
#include "platform/kube/transport/transport.h"

namespace orx::kube::rest {

struct RawResult {
  std::string body;     // the answer's body as it came, also on failure; empty when none came
  int status_code = 0;  // 0 when no answer came
  std::string content_type;
  std::optional<errors::Error> error;

  bool ok() const { return !error.has_value(); }
};

class RESTClient;

// A request sent ahead, whose result is taken later.
class PendingResult {
 public:
  PendingResult(PendingResult&&) = default;
  PendingResult& operator=(PendingResult&&) = default;

  // The result is ready: Wait() does not wait on the network.
  bool answered() const { return !pending_ || pending_->answered(); }
  // The transport's request while it is on its way; null when it failed before it was sent.
  transport::PendingRequest* in_flight() const { return pending_.get(); }
  // What Do() would have returned; once only.
  RawResult Wait();

 private:
  friend class Request;
  PendingResult() = default;
  std::unique_ptr<transport::PendingRequest> pending_;
  RawResult early_;  // the failure when nothing was sent
  std::string method_, resource_, name_;
};

class Request {
 public:
  Request& AbsPath(std::initializer_list<std::string_view> segments);
  Request& Namespace(std::string_view ns);
  Request& Resource(std::string_view resource);
  Request& Name(std::string_view name);
  Request& Param(std::string_view key, std::string_view value);
  Request& Body(std::string raw_json);
  // The Accept header; the transport's default when not set.
  Request& Accept(std::string media_types);
  // Opens a connection of its own rather than wait to learn whether the one being opened can carry
  // it too: a round trip sooner over HTTP/1.1, a spare connection over HTTP/2.
  Request& Eager();
  // The request, every attempt and the waits between them, must be answered in full within this;
  // zero, the default, leaves the transport's request time limit.
  Request& Timeout(std::chrono::milliseconds limit);
  // An answer whose body is larger than this fails; zero, the default, leaves the transport's
  // bound (64 MiB).
  Request& MaxBodyBytes(std::size_t limit);

  // Sends the request and waits for the answer (see Timeout and the transport's limits). A bad path
  // segment fails here, before anything is sent. A 2xx answer is success; any other is an error
  // from ErrorFromResponse; a transfer failure names the method, URL and cause.
  RawResult Do();
  // Sends the request as Do() does, without waiting for its answer.
  PendingResult Send();

 private:
  friend class RESTClient;
  Request(std::shared_ptr<transport::Transport> transport, std::string method);

  std::shared_ptr<transport::Transport> transport_;
  std::string method_;
  RequestPath path_;
  std::string body_;
  std::string accept_;
  bool eager_ = false;
  std::chrono::milliseconds timeout_{0};
  std::size_t max_body_bytes_ = 0;
};

class RESTClient {
 public:
  explicit RESTClient(std::shared_ptr<transport::Transport> transport);

  Request Get() const { return Verb("GET"); }
  Request Post() const { return Verb("POST"); }
  Request Verb(std::string method) const;

  const std::shared_ptr<transport::Transport>& transport() const { return transport_; }

 private:
  std::shared_ptr<transport::Transport> transport_;
};

}  // namespace orx::kube::rest
