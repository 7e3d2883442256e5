// HTTP to one API server over libcurl. One Transport drives all of its transfers through one curl
// multi handle in the caller's flow, so every request of a run (plain requests, discovery, the
// watch) shares one connection pool: keep-alive, and HTTP/2 multiplexing where the server
// offers it. Requests may also be sent ahead (Send) and collected later; their answers come in
// while any request of the Transport is driven. Connecting has a time limit; so has a server that
// stops sending (the stall limit of the configuration), except in the body of a stream, which may
// rest as long as it likes. A request that is not a stream is limited as a whole too (the
// configuration's request time limit, unless it sets its own), so that no trickle of bytes keeps
// it going; a stream is limited as a whole when it asks to be. Answers 429, and 5xx to requests
// that may be repeated, that carry Retry-After are sent again after the given wait, a bounded
// number of times. Not thread-safe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/transport/transport_config.h"

namespace orx::kube::transport {

struct HttpRequest {
  std::string method = "GET";
  std::string path;  // absolute, escaped, with its query: "/api/v1/namespaces/a/pods?watch=true"
  std::string body;  // sent as it is
  std::string content_type = "application/json";
  std::string accept = "application/json, */*";
  // The whole exchange, answer included, must be over within this, waits between attempts too;
  // zero: the configuration's request time limit, or none for a stream.
  std::chrono::milliseconds time_limit{0};
  // A body larger than this (decoded) fails the request; zero: the transport's own bound, 64 MiB.
  // Not for the body of a stream, which its reader bounds.
  std::size_t max_body_bytes = 0;
  // While no connection is known to multiplex, wait for the one being opened rather than open
  // another: over HTTP/2 it carries this request too.
  bool wait_to_multiplex = true;
};

struct HttpResponse {
  int status = 0;
  std::string content_type;
  std::string body;
};

// Waits that a server asks for with Retry-After are honoured up to these bounds; an answer that
// asks for more is returned as it is.
inline constexpr int kMaxRetries = 10;
inline constexpr std::chrono::seconds kMaxRetryWait{10};
inline constexpr std::chrono::seconds kMaxTotalRetryWait{30};

class Transport;

// A request that was sent without waiting for its answer. Dropping it drops the answer.
class PendingRequest {
 public:
  ~PendingRequest();
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  // The answer is in, or the transfer has failed.
  bool answered() const;
  // What RoundTrip would have returned, waiting for the answer if need be; once only. An answer
  // that asks to be sent again after a wait (Retry-After) is sent again from here.
  errors::Result<HttpResponse> Wait();

 private:
  friend class Transport;
  struct State;
  PendingRequest(std::shared_ptr<Transport> transport, std::unique_ptr<State> state);
  std::shared_ptr<Transport> transport_;
  std::unique_ptr<State> state_;
};

// An answer that is read as it arrives. Body bytes of a 2xx answer go to the sink while any
// transfer of the Transport is driven; other answers are collected whole into `response()`.
class ResponseStream {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Progress { kReady, kEnded, kTimeout };

  ~ResponseStream();
  ResponseStream(const ResponseStream&) = delete;
  ResponseStream& operator=(const ResponseStream&) = delete;

  // The status and headers; for an answer that is not 2xx also the whole body.
  const HttpResponse& response() const;
  // Drives the transfers until `ready()` holds (checked after each step), the answer ends, or the
  // deadline passes. Waits in the poll of the connection, never spinning.
  Progress Pump(Clock::time_point deadline, const std::function<bool()>& ready);
  // The sink was full and the transfer paused; take it up again.
  void Resume();
  // Ends the transfer; the sink gets nothing more.
  void Close();
  // Why the answer ended early (a cut connection, a broken chunk), if it did.
  const std::optional<errors::Error>& failure() const;

 private:
  friend class Transport;
  struct State;
  explicit ResponseStream(std::shared_ptr<Transport> transport, std::unique_ptr<State> state);
  std::shared_ptr<Transport> transport_;
  std::unique_ptr<State> state_;
};

class Transport : public std::enable_shared_from_this<Transport> {
 public:
  // Fails on a configuration that cannot be used (a bad proxy URL).
  static errors::Result<std::shared_ptr<Transport>> New(const TransportConfig& config,
                                                        const boundary::Environment& env);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Sends the request and waits for the whole answer. Any status is a response; a transfer that
  // fails is an error naming the method, the URL and the cause ("Get \"https://...\": ...").
  errors::Result<HttpResponse> RoundTrip(const HttpRequest& request);

  // Sends the request and returns at once; fails only when it cannot be sent (no credentials).
  errors::Result<std::unique_ptr<PendingRequest>> Send(const HttpRequest& request);
  // Drives the transfers until one of `pending` is answered; at once when one is already.
  void WaitForAny(std::span<PendingRequest* const> pending);

  // Sends the request and returns once the status and headers are in (or, for an answer that is
  // not 2xx, the whole answer). `sink` receives the body of a 2xx answer in pieces;
  // `full()` is asked before each piece and pauses the transfer while it holds.
  errors::Result<std::unique_ptr<ResponseStream>> Stream(const HttpRequest& request,
                                                         std::function<void(std::string_view)> sink,
                                                         std::function<bool()> full);

  // The full URL of a path as messages show it (user information masked); the server's own
  // for an empty path.
  std::string URL(std::string_view path) const;

  // New connections opened so far; stays at 1 while every request reuses the first.
  long connections_opened() const { return connections_opened_; }

 private:
  friend class ResponseStream;
  friend class PendingRequest;
  struct Impl;
  Transport();

  std::string base_url_;
  long connections_opened_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orx::kube::transport
