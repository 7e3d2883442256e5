#include "platform/kube/transport/transport.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/kube/transport/proxy.h"
#include "platform/kube/transport/redact.h"
#include "platform/kube/transport/request_auth.h"
#include "platform/kube/transport/transfer.h"
#include "platform/net/url.h"
#include "platform/speedups/libcurl_on_demand.h"
#include "platform/text/duration.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"

namespace orx::kube::transport {

namespace {

using Clock = std::chrono::steady_clock;

// The seconds of a Retry-After header; nothing for a date or anything else that is not a count
// of seconds, which is then not waited for.
std::optional<std::chrono::seconds> RetryAfterSeconds(std::string_view value) {
  if (value.empty() || value.size() > 12) return std::nullopt;
  long long n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 0) return std::nullopt;
  return std::chrono::seconds(n);
}

// Counts the waits of one request and decides whether its answer is worth another attempt.
class Retries {
 public:
  Retries(const HttpRequest& request, const std::function<void(std::string_view)>& notice)
      : request_(request), notice_(notice) {}

  // The wait before the next attempt, or nothing when the answer stands.
  // `give_up_at`: the request's own time limit, which no wait may pass.
  std::optional<std::chrono::seconds> Next(const Transfer& t, std::optional<Clock::time_point> give_up_at) {
    int status = t.response.status;
    // A 429 was refused before it was processed; any other failure of a request that changes
    // something may have taken effect, so only reads are sent again after one.
    bool throttled = status == 429;
    bool unavailable = status >= 500 && status <= 599 && (request_.method == "GET" || request_.method == "HEAD");
    if (!throttled && !unavailable) return std::nullopt;
    auto wait = RetryAfterSeconds(t.retry_after);
    if (!wait) return std::nullopt;
    std::string what = fmt::format("{} {}", request_.method, t.display_url);
    auto say = [&](const std::string& message) {
      if (notice_) notice_(message);
    };
    if (*wait > kMaxRetryWait) {
      say(
          fmt::format("The server answered {} to {} and asked to wait {} before retrying; giving up, as that is "
                      "longer than {}",
                      status, what, text::FormatSeconds(wait->count()), text::FormatSeconds(kMaxRetryWait.count())));
      return std::nullopt;
    }
    if (give_up_at && Clock::now() + *wait >= *give_up_at) return std::nullopt;
    if (attempts_ >= kMaxRetries || waited_ + *wait > kMaxTotalRetryWait) {
      say(fmt::format(
          "The server answered {} to {} and asked to wait {} before retrying; giving up after {} "
          "retries and {} of waiting",
          status, what, text::FormatSeconds(wait->count()), attempts_, text::FormatSeconds(waited_.count())));
      return std::nullopt;
    }
    ++attempts_;
    waited_ += *wait;
    say(fmt::format("The server answered {} to {} and asked to wait {} before retrying (retry {} of at most {})",
                    status, what, text::FormatSeconds(wait->count()), attempts_, kMaxRetries));
    return wait;
  }

 private:
  const HttpRequest& request_;
  const std::function<void(std::string_view)>& notice_;
  int attempts_ = 0;
  std::chrono::seconds waited_{0};
};

}  // namespace

struct Transport::Impl {
  Transport* owner = nullptr;
  CURLM* multi = nullptr;
  // TLS sessions, so that a connection opened while others are open resumes their session
  // rather than make a whole handshake: each transfer has an easy handle of its own.
  CURLSH* share = nullptr;
  curl_slist* connect_to = nullptr;
  std::string curl_base_url;  // the URL curl is given; the TLS server name replaces the host
  std::string host_header;    // the real host, sent when the TLS server name differs
  std::string proxy;
  std::string user_agent;
  TLSClientConfig tls;
  bool compression = true;
  long connect_timeout_ms = 30000;
  std::chrono::milliseconds stall_timeout{0};
  std::chrono::milliseconds request_time_limit{0};
  std::chrono::milliseconds request_timeout{0};
  std::unique_ptr<RequestAuth> auth;
  std::set<Transfer*> active;  // attached to the multi handle
  // The configuration's, held so that the cache's key, its address, names these hooks for as
  // long as the Transport lives.
  std::shared_ptr<const TransportHooks> hooks = std::make_shared<const TransportHooks>();

  ~Impl() {
    if (multi) curl_multi_cleanup(multi);
    if (share) curl_share_cleanup(share);
    curl_slist_free_all(connect_to);
  }

  // The request within the configuration's limits: a request that is not a stream and sets no
  // limit of its own gets the request time limit; any request, a stream too, ends within the
  // request timeout, which the server is told as well, so that it ends a watch by then rather
  // than the client cutting it.
  HttpRequest Limited(HttpRequest request, bool stream) const {
    if (!stream && request.time_limit.count() == 0) request.time_limit = request_time_limit;
    if (request_timeout.count() <= 0) return request;
    if (request.time_limit.count() == 0 || request.time_limit > request_timeout) request.time_limit = request_timeout;
    const auto query = request.path.find('?');
    const bool has_timeout =
        query != std::string::npos && ("&" + request.path.substr(query + 1)).find("&timeout=") != std::string::npos;
    if (!has_timeout) {
      request.path += (query == std::string::npos ? "?timeout=" : "&timeout=") + text::FormatDuration(request_timeout);
    }
    return request;
  }

  errors::Result<std::unique_ptr<Transfer>> Start(const HttpRequest& request) {
    auto t = std::make_unique<Transfer>();
    t->method = request.method;
    t->display_url = owner->URL(request.path);
    t->request_body = request.body;
    t->stall_limit = stall_timeout;
    t->time_limit = request.time_limit;
    if (request.max_body_bytes > 0) t->max_body = std::min(request.max_body_bytes, kMaxBodyBytes);
    auto creds = auth->Next();
    if (!creds) {
      return errors::Fail(RequestError(*t, creds.error().message()));
    }
    t->credentials = std::move(*creds);
    t->easy = curl_easy_init();
    if (!t->easy) return errors::Fail("cannot create an HTTP transfer");
    CURL* e = t->easy;
    std::string url = curl_base_url + request.path;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (share) curl_easy_setopt(e, CURLOPT_SHARE, share);
    // The settings the connection's safety rests on: a libcurl that does not take one (older than
    // the one the program was built for) fails the request rather than go on without it.
    CURLcode refused = CURLE_OK;
    auto must = [&refused](CURLcode code) {
      if (refused == CURLE_OK) refused = code;
    };
    must(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    must(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(e, CURLOPT_PIPEWAIT, request.wait_to_multiplex ? 1L : 0L);
    if (!user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    // The body is decoded by the transfer itself (body_decoder.h), so that its limits hold for
    // the decoded bytes as they come.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    must(curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
    must(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, tls.insecure ? 0L : 1L));
    must(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, tls.insecure ? 0L : 2L));
    auto blob = [&](CURLoption option, const std::string& data) {
      curl_blob b{const_cast<char*>(data.data()), data.size(), CURL_BLOB_COPY};
      must(curl_easy_setopt(e, option, &b));
    };
    if (!tls.ca_data.empty()) blob(CURLOPT_CAINFO_BLOB, tls.ca_data);
    const std::string& cert = t->credentials.cert_data.empty() ? tls.cert_data : t->credentials.cert_data;
    const std::string& key = t->credentials.cert_data.empty() ? tls.key_data : t->credentials.key_data;
    if (!cert.empty()) {
      blob(CURLOPT_SSLCERT_BLOB, cert);
      curl_easy_setopt(e, CURLOPT_SSLCERTTYPE, "PEM");
      blob(CURLOPT_SSLKEY_BLOB, key);
      curl_easy_setopt(e, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connect_to);
    // The proxy was chosen above: "" keeps curl from reading proxy variables on its own, and an
    // empty exception list keeps it from applying NO_PROXY to a kubeconfig's proxy-url.
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Our headers (the token among them) go to the API server only, never to a proxy.
    must(curl_easy_setopt(e, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE)));
    if (refused != CURLE_OK) {
      return errors::Fail(RequestError(
          *t, fmt::format("libcurl refused a setting the connection needs: {}", curl_easy_strerror(refused))));
    }

    auto add = [&](const std::string& line) { t->headers = curl_slist_append(t->headers, line.c_str()); };
    add("Accept: " + request.accept);
    if (compression) add("Accept-Encoding: gzip");
    if (!host_header.empty()) add("Host: " + host_header);
    for (const auto& h : t->credentials.headers) add(h);
    if (request.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      if (request.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
      } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      }
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
      add("Content-Type: " + request.content_type);
      add("Expect:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    t->InstallCallbacks();
    return t;
  }

  void Attach(Transfer& t) {
    t.StartClocks();
    curl_multi_add_handle(multi, t.easy);
    t.attached = true;
    active.insert(&t);
  }

  void Detach(Transfer& t) {
    if (!t.attached) return;
    long connects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects);
    owner->connections_opened_ += connects;
    curl_multi_remove_handle(multi, t.easy);
    t.attached = false;
    active.erase(&t);
  }

  // `whole`: the answer's body was awaited too, so it counts.
  void Trace(const Transfer& t, bool whole) const {
    if (!hooks->request_trace) return;
    // An answer sent ahead may be collected well after it came in.
    auto end = !whole && t.headers_at ? *t.headers_at : t.done_at.value_or(Clock::now());
    hooks->request_trace(RequestTrace{t.method, t.display_url, t.headers_done ? t.response.status : 0,
                                      std::chrono::duration_cast<std::chrono::milliseconds>(end - t.started_at)});
  }

  // After an answer: a credential the server refused is not offered again.
  void Settle(Transfer& t) {
    Detach(t);
    if (t.response.status == 401) auth->Rejected(t.credentials);
  }

  ResponseStream::Progress Drive(std::optional<Clock::time_point> deadline, const std::function<bool()>& ready) {
    for (;;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t) {
          t->done = true;
          t->done_at = Clock::now();
          t->result = msg->data.result;
          if (!t->headers_done && t->result == CURLE_OK) t->MarkHeadersDone();
          t->CheckBodyEnd();
        }
      }
      auto now = Clock::now();
      std::optional<Clock::time_point> next_cut;
      for (Transfer* t : active) {
        if (t->CutIfOverdue(now)) continue;
        if (auto at = t->CutTime(); at && !t->done && (!next_cut || *at < *next_cut)) next_cut = at;
      }
      if (ready()) return ResponseStream::Progress::kReady;
      int wait_ms = 60000;
      auto wait_until = [&](Clock::time_point until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        wait_ms = static_cast<int>(std::clamp<long long>(left + 1, 0, wait_ms));
      };
      if (deadline) {
        if (*deadline <= now) return ResponseStream::Progress::kTimeout;
        wait_until(*deadline);
      }
      if (next_cut) wait_until(*next_cut);
      // Returns on socket activity or curl's own timers, whichever is first.
      curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
  }
};

Transport::Transport() : impl_(std::make_unique<Impl>()) {}

Transport::~Transport() = default;

errors::Result<std::shared_ptr<Transport>> Transport::New(const TransportConfig& config,
                                                          const boundary::Environment& env) {
  if (auto loaded = speedups::LoadLibcurl(); !loaded) return errors::Fail(loaded.error());
  std::shared_ptr<Transport> t(new Transport());
  Impl& impl = *t->impl_;
  impl.owner = t.get();
  std::string base = ServerBaseURL(config.host, config.tls);
  t->base_url_ = RedactURLCredentials(base);
  auto url = net::ParseUrl(base);
  if (!url || url->host.empty()) {
    return errors::Fail(
        RedactURLCredentials(fmt::format("the server address {} is not a URL", text::Quote(config.host))));
  }
  if (url->scheme != "https" && url->scheme != "http") {
    return errors::Fail(fmt::format("the server address has the unsupported scheme {}", text::Quote(url->scheme)));
  }
  // Request paths are appended to the address: after a query or a fragment they would go to the
  // wrong place ("/?a=b/apis/...", or "/" alone).
  for (auto [mark, part] : {std::pair{'#', "fragment"}, std::pair{'?', "query"}}) {
    if (base.find(mark) != std::string::npos) {
      return errors::Fail(RedactURLCredentials(
          fmt::format("the server address {} has a {}; it may hold only a scheme, a host, a port and a path",
                      text::Quote(config.host), part)));
    }
  }
  impl.curl_base_url = base;
  if (!config.tls.server_name.empty()) {
    // Connect to the real address, but make TLS (SNI and verification) see the server name.
    std::string port = url->Port().empty() ? (url->scheme == "https" ? "443" : "80") : url->Port();
    std::string entry =
        fmt::format("{}:{}:{}:{}", config.tls.server_name, port, net::BracketIPv6(url->Hostname()), port);
    impl.connect_to = curl_slist_append(nullptr, entry.c_str());
    impl.host_header = url->host;
    auto rest = base.substr(base.find("://") + 3);
    auto path_start = rest.find('/');
    impl.curl_base_url = url->scheme + "://" + net::BracketIPv6(config.tls.server_name) + ":" + port +
                         (path_start == std::string::npos ? "" : rest.substr(path_start));
  }
  auto proxy = SelectProxy(base, config.proxy_url, config.proxy_env);
  if (!proxy) return errors::Fail(proxy.error());
  impl.proxy = *proxy;
  impl.user_agent = config.user_agent;
  impl.tls = config.tls;
  impl.compression = !config.disable_compression;
  impl.connect_timeout_ms = static_cast<long>(config.connect_timeout.count());
  impl.stall_timeout = config.stall_timeout;
  impl.request_time_limit = config.request_time_limit;
  impl.request_timeout = config.request_timeout;
  if (config.hooks) impl.hooks = config.hooks;
  impl.auth = std::make_unique<RequestAuth>(config, env);
  impl.multi = curl_multi_init();
  if (!impl.multi) return errors::Fail("cannot create the HTTP client");
  curl_multi_setopt(impl.multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  impl.share = curl_share_init();
  if (impl.share) curl_share_setopt(impl.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return t;
}

std::string Transport::URL(std::string_view path) const { return base_url_ + std::string(path); }

errors::Result<HttpResponse> Transport::RoundTrip(const HttpRequest& request) {
  auto pending = Send(request);
  if (!pending) return errors::Fail(pending.error());
  return (*pending)->Wait();
}

struct PendingRequest::State {
  explicit State(HttpRequest limited, const std::function<void(std::string_view)>& notice)
      : request(std::move(limited)), retries(request, notice) {}
  const HttpRequest request;
  Retries retries;
  std::optional<Clock::time_point> give_up_at;
  std::unique_ptr<Transfer> transfer;
  bool collected = false;
};

PendingRequest::PendingRequest(std::shared_ptr<Transport> transport, std::unique_ptr<State> state)
    : transport_(std::move(transport)), state_(std::move(state)) {}

PendingRequest::~PendingRequest() {
  if (state_->transfer) transport_->impl_->Detach(*state_->transfer);
}

bool PendingRequest::answered() const { return state_->collected || state_->transfer->done; }

errors::Result<HttpResponse> PendingRequest::Wait() {
  State& s = *state_;
  if (s.collected) return errors::Fail("the answer was collected already");
  s.collected = true;
  Transport::Impl& impl = *transport_->impl_;
  for (;;) {
    Transfer& t = *s.transfer;
    impl.Drive(std::nullopt, [&] { return t.done; });
    impl.Settle(t);
    impl.Trace(t, true);
    if (t.result != CURLE_OK) return errors::Fail(TransferError(t));
    if (s.give_up_at && Clock::now() >= *s.give_up_at) return std::move(t.response);
    auto wait = s.retries.Next(t, s.give_up_at);
    if (!wait) return std::move(t.response);
    // Other transfers (a watch) keep moving while this one waits.
    impl.Drive(Clock::now() + *wait, [] { return false; });
    auto next = impl.Start(s.request);
    if (!next) return errors::Fail(next.error());
    s.transfer = std::move(*next);
    s.transfer->give_up_at = s.give_up_at;
    impl.Attach(*s.transfer);
  }
}

errors::Result<std::unique_ptr<PendingRequest>> Transport::Send(const HttpRequest& asked) {
  auto state = std::make_unique<PendingRequest::State>(impl_->Limited(asked, false), impl_->hooks->retry_notice);
  // A time limit covers the waits between attempts too.
  if (state->request.time_limit.count() > 0)
    state->give_up_at = text::DeadlineAfter(Clock::now(), state->request.time_limit);
  auto transfer = impl_->Start(state->request);
  if (!transfer) return errors::Fail(transfer.error());
  state->transfer = std::move(*transfer);
  state->transfer->give_up_at = state->give_up_at;
  impl_->Attach(*state->transfer);
  return std::unique_ptr<PendingRequest>(new PendingRequest(shared_from_this(), std::move(state)));
}

void Transport::WaitForAny(std::span<PendingRequest* const> pending) {
  auto any = [&] {
    return std::any_of(pending.begin(), pending.end(), [](const PendingRequest* p) { return p->answered(); });
  };
  if (!pending.empty() && !any()) impl_->Drive(std::nullopt, any);
}

struct ResponseStream::State {
  std::unique_ptr<Transfer> transfer;
  std::optional<errors::Error> failure;
};

ResponseStream::ResponseStream(std::shared_ptr<Transport> transport, std::unique_ptr<State> state)
    : transport_(std::move(transport)), state_(std::move(state)) {}

ResponseStream::~ResponseStream() { Close(); }

const HttpResponse& ResponseStream::response() const { return state_->transfer->response; }

const std::optional<errors::Error>& ResponseStream::failure() const { return state_->failure; }

ResponseStream::Progress ResponseStream::Pump(Clock::time_point deadline, const std::function<bool()>& ready) {
  Transfer& t = *state_->transfer;
  t.hold_at = deadline;
  t.TakeUp();
  auto progress = Progress::kEnded;
  if (!t.done && !ready()) progress = transport_->impl_->Drive(deadline, [&] { return t.done || ready(); });
  if (ready()) return Progress::kReady;
  // Only the deadline holds decoded bytes back while nothing is ready; they go out next time.
  if (t.holding_body()) return Progress::kTimeout;
  if (t.done) {
    if (t.attached) transport_->impl_->Settle(t);
    if (t.result != CURLE_OK && !state_->failure) state_->failure = TransferError(t);
    return Progress::kEnded;
  }
  return progress;
}

void ResponseStream::Resume() {
  Transfer& t = *state_->transfer;
  if (t.sink) t.TakeUp();
}

void ResponseStream::Close() {
  if (!state_ || !state_->transfer) return;
  Transfer& t = *state_->transfer;
  t.sink = nullptr;
  t.full = nullptr;
  transport_->impl_->Detach(t);
  t.done = true;
}

errors::Result<std::unique_ptr<ResponseStream>> Transport::Stream(const HttpRequest& asked,
                                                                  std::function<void(std::string_view)> sink,
                                                                  std::function<bool()> full) {
  const HttpRequest request = impl_->Limited(asked, true);
  Retries retries(request, impl_->hooks->retry_notice);
  // The limit runs from the first attempt: the headers, and any wait the server asks for, count.
  std::optional<Clock::time_point> give_up_at;
  if (request.time_limit.count() > 0) give_up_at = text::DeadlineAfter(Clock::now(), request.time_limit);
  errors::Result<std::unique_ptr<Transfer>> transfer;
  for (;;) {
    transfer = impl_->Start(request);
    if (!transfer) return errors::Fail(transfer.error());
    Transfer& t = **transfer;
    t.give_up_at = give_up_at;
    t.sink = sink;
    t.full = full;
    // The body waits for the caller's first Pump, which brings a deadline: decoding it here
    // would be bounded by nothing.
    t.hold_at = Clock::time_point::min();
    impl_->Attach(t);
    impl_->Drive(std::nullopt, [&] { return t.done || (t.headers_done && t.success_status()); });
    impl_->Trace(t, false);
    if (t.done) {
      impl_->Settle(t);
      if (t.result != CURLE_OK && (!t.headers_done || t.cut != Transfer::Cut::kNone))
        return errors::Fail(TransferError(t));
      if (t.result == CURLE_OK) {
        if (auto wait = retries.Next(t, give_up_at)) {
          impl_->Drive(Clock::now() + *wait, [] { return false; });
          continue;
        }
      }
    }
    break;
  }
  auto state = std::make_unique<ResponseStream::State>();
  state->transfer = std::move(*transfer);
  if (state->transfer->done && state->transfer->result != CURLE_OK) state->failure = TransferError(*state->transfer);
  return std::unique_ptr<ResponseStream>(new ResponseStream(shared_from_this(), std::move(state)));
}

}  // namespace orx::kube::transport
