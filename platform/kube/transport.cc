/*
 * Speaks HTTP to one API server through libcurl's multi interface. Transport::New checks the
 * address and settles what requests share; Impl::Start then builds a Transfer per request, Attach
 * adds it to the multi handle, and Drive runs that handle until a condition holds or a deadline
 * passes. RoundTrip waits for the whole answer, while Stream can return once a success status is
 * in and leaves the ResponseStream to be pumped, resumed and closed by its caller. One multi
 * handle carries all of them, so calls on one Transport must not overlap between threads.
 */
#include "platform/kube/transport.h"

#include "platform/kube/curl_api.h"
#include <fmt/format.h>

#include "platform/kube/proxy.h"
#include "platform/kube/redact.h"
#include "platform/kube/request_auth.h"
#include "platform/kube/transfer.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"

namespace orx::kube {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct Transport::Impl {
  Transport* owner = nullptr;
  CURLM* multi = nullptr;
  curl_slist* connect_to = nullptr;
  std::string curl_base_url;  // the URL curl is given; the TLS server name replaces the host
  std::string host_header;    // the real host, sent when the TLS server name differs
  std::string proxy;
  std::string user_agent;
  TLSClientConfig tls;
  bool compression = true;
  long connect_timeout_ms = 30000;
  std::unique_ptr<RequestAuth> auth;

  ~Impl() {
    if (multi) curl::Get().multi_cleanup(multi);
    // The list goes last: curl keeps a pointer to it, not a copy, for as long as a transfer uses
    // it.
    curl::Get().slist_free_all(connect_to);
  }

  errors::Result<std::unique_ptr<Transfer>> Start(const HttpRequest& request) {
    auto t = std::make_unique<Transfer>();
    t->method = request.method;
    t->display_url = owner->URL(request.path);
    // The body is kept in the Transfer because curl reads CURLOPT_POSTFIELDS from the given memory
    // while sending, without copying it first.
    t->request_body = request.body;
    auto creds = auth->Next();
    if (!creds) {
      return errors::Fail(RequestError(*t, creds.error().message()));
    }
    t->credentials = std::move(*creds);
    t->easy = curl::Get().easy_init();
    if (!t->easy) return errors::Fail("cannot create an HTTP transfer");
    CURL* e = t->easy;
    std::string url = curl_base_url + request.path;
    curl::Get().easy_setopt(e, CURLOPT_URL, url.c_str());
    // Lets Drive find the Transfer again from the handle curl reports as finished.
    curl::Get().easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl::Get().easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
    curl::Get().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl::Get().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::Get().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl::Get().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    curl::Get().easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl::Get().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // Waits to learn whether an open connection can carry this request too, rather than opening
    // another at once.
    curl::Get().easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    curl::Get().easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    if (compression) curl::Get().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl::Get().easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl::Get().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, tls.insecure ? 0L : 1L);
    curl::Get().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, tls.insecure ? 0L : 2L);
    auto blob = [&](CURLoption option, const std::string& data) {
      curl_blob b{const_cast<char*>(data.data()), data.size(), CURL_BLOB_COPY};
      curl::Get().easy_setopt(e, option, &b);
    };
    if (!tls.ca_data.empty()) blob(CURLOPT_CAINFO_BLOB, tls.ca_data);
    // Certificate and key come from the same source: choosing both by the certificate keeps a
    // credential's certificate from being paired with the configured key.
    const std::string& cert = t->credentials.cert_data.empty() ? tls.cert_data : t->credentials.cert_data;
    const std::string& key = t->credentials.cert_data.empty() ? tls.key_data : t->credentials.key_data;
    if (!cert.empty()) {
      blob(CURLOPT_SSLCERT_BLOB, cert);
      curl::Get().easy_setopt(e, CURLOPT_SSLCERTTYPE, "PEM");
      blob(CURLOPT_SSLKEY_BLOB, key);
      curl::Get().easy_setopt(e, CURLOPT_SSLKEYTYPE, "PEM");
    }
    if (connect_to) curl::Get().easy_setopt(e, CURLOPT_CONNECT_TO, connect_to);
    // The proxy was chosen above: "" keeps curl from reading proxy variables on its own, and an
    // empty exception list keeps it from applying NO_PROXY to a kubeconfig's proxy-url.
    curl::Get().easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl::Get().easy_setopt(e, CURLOPT_NOPROXY, "");
    curl::Get().easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Our headers (the token among them) go to the API server only, never to a proxy.
    curl::Get().easy_setopt(e, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

    auto add = [&](const std::string& line) { t->headers = curl::Get().slist_append(t->headers, line.c_str()); };
    add("Accept: " + request.accept);
    if (!host_header.empty()) add("Host: " + host_header);
    for (const auto& h : t->credentials.headers) add(h);
    if (request.method == "GET") {
      curl::Get().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      if (request.method == "POST") {
        curl::Get().easy_setopt(e, CURLOPT_POST, 1L);
      } else {
        // curl sends the body as for a POST, and this only changes the method word, for example to
        // PATCH.
        curl::Get().easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      }
      curl::Get().easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
      curl::Get().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
      add("Content-Type: " + request.content_type);
      // An empty value removes the header curl may add for larger bodies, which would hold the
      // body back until the server answers 100 or a wait runs out.
      add("Expect:");
    }
    curl::Get().easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    t->InstallCallbacks();
    return t;
  }

  void Attach(Transfer& t) {
    curl::Get().multi_add_handle(multi, t.easy);
    t.attached = true;
  }

  // May be called twice, by Settle and then by Close: the attached flag makes the second call do
  // nothing, so the opened connections are counted once. Removing a running handle also stops its
  // transfer.
  void Detach(Transfer& t) {
    if (!t.attached) return;
    long connects = 0;
    curl::Get().easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects);
    owner->connections_opened_ += connects;
    curl::Get().multi_remove_handle(multi, t.easy);
    t.attached = false;
  }

  // After an answer: a credential the server refused is not offered again.
  void Settle(Transfer& t) {
    Detach(t);
    if (t.response.status == 401) auth->Rejected(t.credentials);
  }

  // Moves every transfer on the multi handle, not just the caller's, and returns only kReady or
  // kTimeout. Without a deadline it goes on until ready() is true, so that condition must cover a
  // failed transfer too, as the callers do by testing t.done.
  ResponseStream::Progress Drive(std::optional<Clock::time_point> deadline, const std::function<bool()>& ready) {
    for (;;) {
      int running = 0;
      curl::Get().multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl::Get().multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl::Get().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t) {
          t->done = true;
          t->result = msg->data.result;
          if (!t->headers_done && t->result == CURLE_OK) t->MarkHeadersDone();
        }
      }
      // Asked before the deadline, so data that arrived in this round counts even when the time is
      // up.
      if (ready()) return ResponseStream::Progress::kReady;
      int wait_ms = 60000;
      if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return ResponseStream::Progress::kTimeout;
        // A deadline 250 ms away waits at most 250 ms; one five minutes away waits at most 60000
        // ms, then the loop looks again.
        wait_ms = static_cast<int>(std::min<long long>(left, wait_ms));
      }
      // Returns on socket activity or curl's own timers, whichever is first.
      curl::Get().multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
  }
};

Transport::Transport() : impl_(std::make_unique<Impl>()) {}

Transport::~Transport() = default;

errors::Result<std::shared_ptr<Transport>> Transport::New(const RESTConfig& config, const Environment& env) {
  // Comes before the Impl is made, whose destructor calls curl even when New fails half-way.
  if (auto loaded = curl::Load(); !loaded) return std::unexpected(loaded.error());
  std::shared_ptr<Transport> t(new Transport());
  Impl& impl = *t->impl_;
  impl.owner = t.get();
  std::string base = ServerBaseURL(config);
  // URL() and the transfers' display_url use this redacted form, while curl gets the address as
  // configured.
  t->base_url_ = RedactURLCredentials(base);
  auto url = net::ParseUrl(base);
  if (!url || url->host.empty()) {
    return errors::Fail(RedactURLCredentials(fmt::format("the server address {} is not a URL", text::Quote(config.host))));
  }
  if (url->scheme != "https" && url->scheme != "http") {
    return errors::Fail(fmt::format("the server address has the unsupported scheme {}", text::Quote(url->scheme)));
  }
  impl.curl_base_url = base;
  if (!config.tls.server_name.empty()) {
    // Connect to the real address, but make TLS (SNI and verification) see the server name.
    std::string port = url->Port().empty() ? (url->scheme == "https" ? "443" : "80") : url->Port();
    // With server name s, host h, port 6443 and path /p, the entry is s:6443:h:6443 and curl is
    // given s:6443/p behind the scheme: it dials h, while TLS sees s.
    std::string entry = fmt::format("{}:{}:{}:{}", config.tls.server_name, port, net::BracketIPv6(url->Hostname()), port);
    impl.connect_to = curl::Get().slist_append(nullptr, entry.c_str());
    impl.host_header = url->host;
    auto rest = base.substr(base.find("://") + 3);
    auto path_start = rest.find('/');
    impl.curl_base_url = url->scheme + "://" + net::BracketIPv6(config.tls.server_name) + ":" + port +
                         (path_start == std::string::npos ? "" : rest.substr(path_start));
  }
  // Judged by the real address, not by the server name that may stand in curl_base_url.
  auto proxy = SelectProxy(base, config.proxy_url, config.proxy_env);
  if (!proxy) return errors::Fail(proxy.error());
  impl.proxy = *proxy;
  impl.user_agent = config.user_agent.empty() ? DefaultUserAgent() : config.user_agent;
  impl.tls = config.tls;
  impl.compression = !config.disable_compression;
  impl.connect_timeout_ms = static_cast<long>(config.connect_timeout.count());
  impl.auth = std::make_unique<RequestAuth>(config, env);
  impl.multi = curl::Get().multi_init();
  if (!impl.multi) return errors::Fail("cannot create the HTTP client");
  curl::Get().multi_setopt(impl.multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  return t;
}

std::string Transport::URL(std::string_view path) const { return base_url_ + std::string(path); }

// An HTTP error status is still a response here; only a transfer that could not be prepared or
// completed is an error. No deadline applies beyond the connect time-out.
errors::Result<HttpResponse> Transport::RoundTrip(const HttpRequest& request) {
  auto transfer = impl_->Start(request);
  if (!transfer) return errors::Fail(transfer.error());
  Transfer& t = **transfer;
  impl_->Attach(t);
  impl_->Drive(std::nullopt, [&] { return t.done; });
  impl_->Settle(t);
  if (t.result != CURLE_OK) return errors::Fail(TransferError(t));
  return std::move(t.response);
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
  if (t.done) return ready() ? Progress::kReady : Progress::kEnded;
  auto progress = transport_->impl_->Drive(deadline, [&] { return t.done || ready(); });
  if (ready()) return Progress::kReady;
  if (t.done) {
    transport_->impl_->Settle(t);
    if (t.result != CURLE_OK) state_->failure = TransferError(t);
    return Progress::kEnded;
  }
  return progress;
}

void ResponseStream::Resume() {
  Transfer& t = *state_->transfer;
  if (!t.paused || t.done || !t.attached) return;
  // Cleared before the call, since curl may deliver held data from inside it and the transfer may
  // be paused again at once.
  t.paused = false;
  curl::Get().easy_pause(t.easy, CURLPAUSE_CONT);
}

// Can be repeated. The callbacks go first so that nothing reaches the caller's objects any more,
// and the Transfer itself stays, so response() can still be read.
void ResponseStream::Close() {
  if (!state_ || !state_->transfer) return;
  Transfer& t = *state_->transfer;
  t.sink = nullptr;
  t.full = nullptr;
  transport_->impl_->Detach(t);
  t.done = true;
}

errors::Result<std::unique_ptr<ResponseStream>> Transport::Stream(const HttpRequest& request,
                                                                  std::function<void(std::string_view)> sink,
                                                                  std::function<bool()> full) {
  auto transfer = impl_->Start(request);
  if (!transfer) return errors::Fail(transfer.error());
  Transfer& t = **transfer;
  t.sink = std::move(sink);
  t.full = std::move(full);
  impl_->Attach(t);
  // A success status is enough to return, as its body may never end; any other answer is read to
  // its end, so that its body is there for the error.
  impl_->Drive(std::nullopt, [&] { return t.done || (t.headers_done && t.success_status()); });
  if (t.done) {
    impl_->Settle(t);
    // A break after the headers still gives a stream, with the fault in failure(), so the caller
    // can read the status.
    if (t.result != CURLE_OK && !t.headers_done) return errors::Fail(TransferError(t));
  }
  auto state = std::make_unique<ResponseStream::State>();
  state->transfer = std::move(*transfer);
  if (state->transfer->done && state->transfer->result != CURLE_OK) state->failure = TransferError(*state->transfer);
  // The stream holds the Transport, so the multi handle stays alive even if the caller drops its
  // own pointer.
  return std::unique_ptr<ResponseStream>(new ResponseStream(shared_from_this(), std::move(state)));
}

}  // namespace orx::kube
