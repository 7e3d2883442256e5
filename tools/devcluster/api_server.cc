/*
 * Wires the cluster's HTTP behaviour into an httplib server. Before routing, each request is
 * logged, stripped of its Accept-Encoding, delayed and then checked for the token and for injected
 * faults, in that order; either check can answer it and keep it from its route. The handlers
 * capture the one ClusterState by reference, so it must outlive the server. Failures that leave no
 * body, and exceptions from handlers, end as Status answers.
 */
#include "tools/devcluster/api_server.h"

#include <openssl/crypto.h>
#include <strings.h>

#include "tools/devcluster/answer_compression.h"
#include "tools/devcluster/console_page.h"
#include "tools/devcluster/discovery.h"
#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/latency.h"
#include "tools/devcluster/log.h"
#include "tools/devcluster/openapi.h"
#include "tools/devcluster/resource_routes.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {
namespace {

constexpr const char* kConsolePagePath = "/vm/web-console";

bool HasToken(const httplib::Request& req, const std::string& token) {
  std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // The lengths must match exactly before the comparison below, which reads token.size() bytes
  // from both sides: for a token of 4 characters the header must have 7 + 4 = 11. The scheme
  // matches in any letter case, the token only byte for byte.
  if (header.size() != kScheme.size() + token.size() ||
      strncasecmp(header.c_str(), kScheme.data(), kScheme.size()) != 0) {
    return false;
  }
  // The comparison takes the same time wherever the first difference lies, so timing does not
  // reveal a matching prefix.
  return CRYPTO_memcmp(header.data() + kScheme.size(), token.data(), token.size()) == 0;
}

void ServeConsolePage(ClusterState& state, const httplib::Request& req, httplib::Response& res) {
  ConsolePageQuery q{req.get_param_value("ticket"), req.get_param_value("namespace"), req.get_param_value("uuid"),
                     req.get_param_value("host"),   req.get_param_value("port"),      req.get_param_value("via")};
  Page page = RenderConsolePage(state.tickets, q, std::chrono::system_clock::now());
  if (page.status != 200) Logf("console page: refused with {}", page.status);
  res.status = page.status;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  res.set_content(page.html, "text/html; charset=utf-8");
}

}  // namespace

void ConfigureApiServer(httplib::Server& server, ClusterState& state) {
  server.set_pre_routing_handler([&state](const httplib::Request& req, httplib::Response& res) {
    state.request_log.Write(req.remote_port, req.method, req.target);
    // This must come before any JSON body is set, because SetJsonBody consults the flag it leaves
    // for this thread; skipped, the flag of an earlier request would still stand.
    TakeAcceptEncoding(req);
    DelayAnswer(state.latency);
    // The version is public, as on a real cluster; the console page is opened by a browser,
    // which holds no token: its ticket is its credential.
    if (req.path == "/version" || req.path == kConsolePagePath) return httplib::Server::HandlerResponse::Unhandled;
    if (!HasToken(req, state.token)) {
      WriteError(res, Unauthorized());
      return httplib::Server::HandlerResponse::Handled;
    }
    // Faults come after the token check, so a request without the token gets 401 whatever fault is
    // set.
    if (ApplyRouteFaults(state, req, res)) return httplib::Server::HandlerResponse::Handled;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Called for every answer of 400 or more; only those without a body get one here.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // A streamed answer has an empty body but a content provider, and must not be replaced.
    if (!res.body.empty() || res.content_provider_) return httplib::Server::HandlerResponse::Unhandled;
    WriteError(res, res.status == 404 ? PathNotFound() : ApiError{res.status, "Unknown", "the request failed", Json()});
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown failure";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    Logf("{} {}: {}", req.method, req.path, what);
    WriteError(res, InternalError(what));
  });
  server.Get(kConsolePagePath,
             [&state](const httplib::Request& req, httplib::Response& res) { ServeConsolePage(state, req, res); });
  AddDiscoveryRoutes(server, state);
  AddOpenApiRoutes(server, state);
  AddNamespaceRoutes(server, state);
  AddMachineRoutes(server, state);
  AddRequestRoutes(server, state);
}

}  // namespace orx::devcluster
