/*
 * Sends one HTTPS request per call to the development cluster and turns the outcome into a plain
 * value. Each call builds its own client through MakeClient, so no connection or timeout carries
 * over between calls. Get, Post and Delete hand the finished result to ToAnswer, while Watch
 * consumes the body as it arrives and splits it into JSON lines until its predicate or deadline
 * stops it.
 */
#include "tools/devcluster/api_client.h"

#include <httplib.h>

#include <memory>

namespace orx::devcluster::testing {
namespace {

std::unique_ptr<httplib::SSLClient> MakeClient(const std::string& ca, int port, std::chrono::seconds read_timeout) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  client->set_ca_cert_path(ca.c_str());
  client->enable_server_certificate_verification(true);
  // Paths are sent as written: they are encoded already.
  client->set_url_encode(false);
  client->set_connection_timeout(5, 0);
  client->set_read_timeout(read_timeout.count(), 0);
  return client;
}

Answer ToAnswer(const httplib::Result& r) {
  // Without an answer the result holds no response to dereference, so the default Answer with
  // status 0 is returned.
  if (!r) return {};
  return {r->status, r->body, r->get_header_value("Content-Type"), r->get_header_value("Content-Encoding")};
}

}  // namespace

// Gzip is asked for as the program and the standard client ask for it.
httplib::Headers ApiClient::Headers() const {
  httplib::Headers headers{{"Accept-Encoding", "gzip"}};
  if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
  return headers;
}

ApiClient::ApiClient(const testsupport::DevCluster& cluster, bool with_token)
    : ca_path_(cluster.ca_cert_path()), token_(with_token ? cluster.token() : ""), port_(cluster.port()) {}

Answer ApiClient::Get(const std::string& path, const std::string& accept) const {
  auto client = MakeClient(ca_path_, port_, std::chrono::seconds(10));
  httplib::Headers headers = Headers();
  if (!accept.empty()) headers.emplace("Accept", accept);
  return ToAnswer(client->Get(path, headers));
}

Answer ApiClient::Post(const std::string& path, const std::string& body, const std::string& content_type) const {
  auto client = MakeClient(ca_path_, port_, std::chrono::seconds(10));
  httplib::Headers headers = Headers();
  return ToAnswer(client->Post(path, headers, body, content_type));
}

Answer ApiClient::Delete(const std::string& path) const {
  auto client = MakeClient(ca_path_, port_, std::chrono::seconds(10));
  httplib::Headers headers = Headers();
  return ToAnswer(client->Delete(path, headers));
}

WatchResult ApiClient::Watch(const std::string& path, const std::function<bool(const std::vector<Json>&)>& done,
                             std::chrono::milliseconds limit) const {
  // The cast drops fractions of a second and the extra second makes up for them: a limit of 2500
  // ms gives a read timeout of 3 s. It bounds a silent stream, because the deadline below is
  // checked only when data arrives.
  auto client =
      MakeClient(ca_path_, port_, std::chrono::duration_cast<std::chrono::seconds>(limit) + std::chrono::seconds(1));
  httplib::Headers headers = Headers();
  WatchResult result;
  std::string buffer;
  bool satisfied = false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  auto r = client->Get(
      path, headers,
      [&](const httplib::Response& response) {
        result.status = response.status;
        return true;
      },
      [&](const char* data, std::size_t len) {
        if (result.status != 200) {
          result.rest.append(data, len);
          return true;
        }
        buffer.append(data, len);
        // A chunk may hold several lines or part of one; what follows the last newline stays in
        // the buffer for the next chunk.
        for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
          // With exceptions off, a malformed line becomes a discarded value and still counts as an
          // event.
          result.events.push_back(Json::parse(buffer.substr(0, nl), nullptr, false));
          buffer.erase(0, nl + 1);
        }
        if (done(result.events)) satisfied = true;
        return !satisfied && std::chrono::steady_clock::now() < deadline;
      });
  // For an error status, rest already holds the body and must not be overwritten by the empty
  // buffer.
  if (result.status != 200 && result.status != 0) return result;
  result.rest = buffer;
  result.ended = !satisfied && std::chrono::steady_clock::now() < deadline;
  return result;
}

}  // namespace orx::devcluster::testing
