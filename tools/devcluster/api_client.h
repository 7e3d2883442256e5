// A small HTTPS client for the development cluster's API, verifying its certificate against
// the cluster's CA and sending its token.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/dev_cluster.h"

namespace orx::devcluster::testing {

using Json = nlohmann::ordered_json;

struct Answer {
  int status = 0;  // 0 when the request failed before an answer
  std::string body;
  std::string content_type;
  std::string content_encoding;  // as sent; the body is already decoded
  Json json() const { return Json::parse(body, nullptr, false); }
};

struct WatchResult {
  int status = 0;
  std::vector<Json> events;  // every complete line, parsed
  std::string rest;          // an incomplete last line
  bool ended = false;        // the server ended the stream before the predicate was met
};

class ApiClient {
 public:
  explicit ApiClient(const testsupport::DevCluster& cluster, bool with_token = true);

  // With `accept`, that Accept header.
  Answer Get(const std::string& path, const std::string& accept = "") const;
  Answer Post(const std::string& path, const std::string& body,
              const std::string& content_type = "application/json") const;
  Answer Delete(const std::string& path) const;
  // Reads watch events until `done` returns true for the events so far, the stream ends or
  // `limit` passes.
  WatchResult Watch(const std::string& path, const std::function<bool(const std::vector<Json>&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  httplib::Headers Headers() const;

  std::string ca_path_;
  std::string token_;
  int port_;
};

inline const std::string kRequests = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests";
inline const std::string kMachines = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines";

}  // namespace orx::devcluster::testing
