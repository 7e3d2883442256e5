/*
 * Receives one HTTP answer through curl's callbacks, applies the limits on time and size, and
 * words the failure. OnHeader collects the few headers that matter, then OnBody feeds the bytes to
 * the decoder, which passes each decoded piece to Deliver. A stream may be held: OnBody then
 * pauses curl, and TakeUp later drains the decoder before it lets curl go on. Failures are
 * recorded in `cut`, `overflow`, `decode_error` and `result`, from which TransferError picks the
 * cause.
 */
#include "platform/kube/transport/transfer.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/kube/transport/redact.h"
#include "platform/text/duration.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"

namespace orx::kube::transport {

namespace {

// "Get", "Post": the form the standard client's messages use.
std::string MethodWord(std::string_view method) {
  std::string out(method);
  for (std::size_t i = 1; i < out.size(); ++i)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// `name_size` includes the colon: 13 for "content-type:".
std::string HeaderValue(std::string_view line, std::size_t name_size) {
  auto value = line.substr(name_size);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  return std::string(value);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->last_activity = Transfer::Clock::now();
  std::string_view line(data, size * count);
  // A status line opens a new header block, for instance the final answer after a 100 Continue, so
  // values from the block before must not leak into it.
  if (line.starts_with("HTTP/")) {
    t->response.content_type.clear();
    t->retry_after.clear();
    t->content_encoding.clear();
  } else if (line == "\r\n" || line == "\n") {
    t->MarkHeadersDone();
  } else if (StartsWithNoCase(line, "content-type:")) {
    t->response.content_type = HeaderValue(line, 13);
  } else if (StartsWithNoCase(line, "retry-after:")) {
    t->retry_after = HeaderValue(line, 12);
  } else if (StartsWithNoCase(line, "content-encoding:")) {
    t->content_encoding = HeaderValue(line, 17);
  }
  return size * count;
}

// "30s", "1m0s", or "500ms" below a second.
std::string LimitText(std::chrono::milliseconds d) {
  // 1500 ms is shown as "1500ms", since whole seconds would lose the half.
  if (d < std::chrono::seconds(1) || d.count() % 1000 != 0) return fmt::format("{}ms", d.count());
  return text::FormatSeconds(d.count() / 1000);
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t->headers_done) t->MarkHeadersDone();
  if (!t->decoder) {
    auto decoder = BodyDecoder::For(t->content_encoding);
    if (!decoder) {
      // Returning less than was offered makes curl abort with a write error; the real cause is
      // kept here for TransferError.
      t->decode_error = decoder.error();
      return 0;
    }
    t->decoder = std::move(*decoder);
  }
  // Curl keeps these bytes until the ones decoded before them are handed on.
  if (t->holding_body() || t->MustHold(Transfer::Clock::now())) {
    // Curl offers the same bytes again after a pause, so they must not have been fed to the
    // decoder before this return.
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  auto fed = t->decoder->Feed(std::string_view(data, n), [t](std::string_view piece) { return t->Deliver(piece); });
  if (!fed) {
    t->decode_error = fed.error();
    return 0;
  }
  // Deliver also stops the decoder for a mere hold, which is no failure: the bytes then count as
  // taken.
  if (t->overflow || t->cut != Transfer::Cut::kNone) return 0;
  return n;
}

}  // namespace

// The handle must already be out of the multi handle. The header list goes last because curl
// refers to it without copying.
Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
}

void Transfer::MarkHeadersDone() {
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  response.status = static_cast<int>(code);
  // A 1xx block leaves this false, so the wait goes on for the final answer.
  headers_done = code >= 200;
  if (headers_done && !headers_at) headers_at = Clock::now();
}

// Curl keeps the raw `this`, so the Transfer must stay at its address while the handle is in use.
void Transfer::InstallCallbacks() {
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

void Transfer::StartClocks() {
  last_activity = Clock::now();
  started_at = last_activity;
  if (time_limit.count() > 0 && !give_up_at) give_up_at = text::DeadlineAfter(last_activity, time_limit);
}

// The earlier of the two limits wins: with give-up at 30 s, a stall limit of 10 s and the last
// activity at 5 s, the cut comes at 15 s.
std::optional<Transfer::Clock::time_point> Transfer::CutTime() const {
  std::optional<Clock::time_point> at = give_up_at;
  bool streaming = sink && headers_done && success_status();
  if (stall_limit.count() > 0 && !streaming) {
    auto stall_at = text::DeadlineAfter(last_activity, stall_limit);
    if (!at || stall_at < *at) at = stall_at;
  }
  return at;
}

bool Transfer::CutIfOverdue(Clock::time_point now) {
  if (done) return false;
  auto at = CutTime();
  if (!at || now < *at) return false;
  // When both limits have passed, the overall one is named.
  cut = give_up_at && now >= *give_up_at ? Cut::kOverTime : Cut::kStalled;
  done = true;
  result = CURLE_OPERATION_TIMEDOUT;
  return true;
}

bool Transfer::MustHold(Clock::time_point now) const {
  return streaming_body() && ((hold_at && now >= *hold_at) || (full && full()));
}

bool Transfer::Deliver(std::string_view piece) {
  auto now = Clock::now();
  // Counted here, after decoding: compressed bytes that decode to nothing are no sign of life.
  last_activity = now;
  if (streaming_body()) {
    sink(piece);
  } else {
    // Tested before appending, so the body never exceeds the limit: with max_body 10 and 8 bytes
    // held, a piece of 3 is refused and the 8 stay.
    if (response.body.size() + piece.size() > max_body) {
      overflow = true;
      return false;
    }
    response.body.append(piece);
  }
  if (give_up_at && now >= *give_up_at) {
    cut = Cut::kOverTime;
    return false;
  }
  // False here means hold, not failure; callers tell the two apart by `overflow` and `cut`.
  return !MustHold(now);
}

void Transfer::TakeUp() {
  if (holding_body() && !MustHold(Clock::now())) {
    // Empty input: this only drains what the decoder already holds.
    auto fed = decoder->Feed({}, [this](std::string_view piece) { return Deliver(piece); });
    if (!fed) decode_error = fed.error();
    if (decode_error || overflow || cut != Cut::kNone) {
      done = true;
      // Curl takes no part in this drain, so the result it would have reported is set by hand.
      result = cut != Cut::kNone ? CURLE_OPERATION_TIMEDOUT : CURLE_WRITE_ERROR;
    }
  }
  if (done) {
    // Curl may have finished while bytes were still held, in which case the check for a whole body
    // was put off until now.
    CheckBodyEnd();
    return;
  }
  if (paused && attached && !holding_body() && !MustHold(Clock::now())) {
    // Cleared first, because curl_easy_pause can call OnBody at once, and that may pause again.
    paused = false;
    curl_easy_pause(easy, CURLPAUSE_CONT);
  }
}

void Transfer::CheckBodyEnd() {
  if (body_checked || !done || result != CURLE_OK || holding_body()) return;
  body_checked = true;
  // No decoder means that no body byte ever came.
  if (!decoder) return;
  if (auto whole = decoder->Finish(); !whole) {
    decode_error = whole.error();
    result = CURLE_WRITE_ERROR;
  }
}

// The masking runs over the finished message, so a URL inside `cause` is covered as well as the
// display URL.
errors::Error RequestError(const Transfer& t, std::string_view cause) {
  return errors::Error(
      RedactURLCredentials(fmt::format("{} {}: {}", MethodWord(t.method), text::Quote(t.display_url), cause)));
}

errors::Error TransferError(const Transfer& t) {
  std::string cause;
  // Causes found on this side come before curl's result, which for them would say no more than a
  // timeout or a write error.
  if (t.cut == Transfer::Cut::kStalled) {
    cause = fmt::format("the server sent nothing for {}", LimitText(t.stall_limit));
  } else if (t.cut == Transfer::Cut::kOverTime) {
    cause = fmt::format("no complete answer within {}", LimitText(t.time_limit));
  } else if (t.overflow) {
    cause = fmt::format("the response body is larger than {} bytes", t.max_body);
  } else if (t.decode_error) {
    cause = t.decode_error->message();
  } else {
    // The library's words may quote the server (a certificate's names, a reply line).
    cause = text::Printable(t.error_buffer[0] ? std::string(t.error_buffer) : curl_easy_strerror(t.result));
    switch (t.result) {
      case CURLE_PARTIAL_FILE:
        cause = "unexpected end of the response (" + cause + ")";
        break;
      case CURLE_RECV_ERROR:
        cause = "the response could not be read (" + cause + ")";
        break;
      case CURLE_HTTP2_STREAM:
        cause = "the HTTP/2 stream failed (" + cause + ")";
        break;
      case CURLE_GOT_NOTHING:
        cause = "the server closed the connection without answering";
        break;
      case CURLE_WEIRD_SERVER_REPLY:
      case CURLE_UNSUPPORTED_PROTOCOL:
        cause = "the server's answer is not HTTP (" + cause + ")";
        break;
      default:
        break;
    }
  }
  return RequestError(t, cause);
}

}  // namespace orx::kube::transport
