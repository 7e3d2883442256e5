// One HTTP exchange of a Transport (internal to the transport): the curl handle, what came back
// so far, and the callbacks that fill it in.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/transport/body_decoder.h"
#include "platform/kube/transport/request_auth.h"
#include "platform/kube/transport/transport.h"

namespace orx::kube::transport {

// A whole answer is held in memory; nothing the API server sends for one object comes near this.
// Counted after decoding, as every bound on the body is.
inline constexpr std::size_t kMaxBodyBytes = 64 << 20;

struct Transfer {
  using Clock = std::chrono::steady_clock;
  enum class Cut { kNone, kStalled, kOverTime };

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string method;
  std::string display_url;  // credentials masked
  std::string request_body;
  char error_buffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
  std::string retry_after;       // the answer's Retry-After header, or empty
  std::string content_encoding;  // the answer's Content-Encoding header, or empty
  // Made at the first byte of the body; decoding errors end the transfer.
  std::optional<BodyDecoder> decoder;
  std::optional<errors::Error> decode_error;
  bool body_checked = false;  // the decoder has been asked whether the body was whole
  bool headers_done = false;
  bool done = false;
  bool attached = false;  // in the multi handle
  CURLcode result = CURLE_OK;
  bool overflow = false;
  std::size_t max_body = kMaxBodyBytes;
  RequestCredentials credentials;
  // For streams: where the body of a 2xx answer goes, when to pause, and the caller's deadline,
  // after which the body is held back too.
  std::function<void(std::string_view)> sink;
  std::function<bool()> full;
  std::optional<Clock::time_point> hold_at;
  bool paused = false;
  // Limits: nothing from the server for `stall_limit` (zero: none), or not done by `give_up_at`.
  std::chrono::milliseconds stall_limit{0};
  std::chrono::milliseconds time_limit{0};
  std::optional<Clock::time_point> give_up_at;
  Clock::time_point last_activity;
  Clock::time_point started_at;
  std::optional<Clock::time_point> headers_at;  // when the final status and headers were in
  std::optional<Clock::time_point> done_at;     // when curl finished with it
  Cut cut = Cut::kNone;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  bool success_status() const { return response.status >= 200 && response.status < 300; }
  // Takes the final status from curl once the header block of a non-1xx answer is complete.
  void MarkHeadersDone();
  // Sets the header and body callbacks on the handle.
  void InstallCallbacks();
  // Starts the clocks of the limits; called when the transfer is handed to curl. A `give_up_at`
  // set before (the first attempt's, for a request sent again) is kept.
  void StartClocks();
  // When a limit would cut the transfer, if one applies. The body of a stream is exempt from the
  // stall limit: a watch may be quiet for minutes.
  std::optional<Clock::time_point> CutTime() const;
  // Ends the transfer as failed when a limit has passed; true when it did.
  bool CutIfOverdue(Clock::time_point now);

  // The body of a 2xx answer goes to the sink.
  bool streaming_body() const { return sink && success_status(); }
  // Decoded bytes wait to be handed on.
  bool holding_body() const { return decoder && decoder->holding(); }
  // The sink is full or the caller's deadline has passed: hand on nothing more for now.
  bool MustHold(Clock::time_point now) const;
  // Takes one decoded piece of the body: to the sink or into the response, checking the limits as
  // the bytes arrive, since one network read can decode to any amount. False to stop decoding.
  bool Deliver(std::string_view piece);
  // Hands on what the decoder held back, then lets curl go on once nothing holds the transfer.
  void TakeUp();
  // Once curl has finished and nothing is held back: a compressed body cut short fails the transfer.
  void CheckBodyEnd();
};

// "Get \"URL\": cause", with any URL credentials masked.
errors::Error RequestError(const Transfer& t, std::string_view cause);
// The error of a transfer that failed, its curl cause put in plain words.
errors::Error TransferError(const Transfer& t);

}  // namespace orx::kube::transport
