// A plain-HTTP API server on 127.0.0.1 for one test, whose every answer the test writes: the
// status, the JSON body, and how slowly it comes. A trickling answer sends its header lines, or
// its body, one small piece at a time, each within any silence limit, and never ends; it stops
// when the client goes, when the server stops, or after a minute in any case. The server stops
// when the object goes away.
//
//   ScriptedApiServer server;
//   server.Answer("GET", "/api", {.body = R"({"kind":"APIVersions","versions":["v1"]})"});
//   server.Answer("WATCH", "/apis/g/v1/namespaces/default/things", {.pace = Pace::kTrickleHeaders});
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orx::testsupport {

struct ScriptedAnswer {
  enum class Pace { kAtOnce, kTrickleHeaders, kTrickleBody };
  int status = 200;
  std::string body = "{}";
  Pace pace = Pace::kAtOnce;
  std::chrono::milliseconds pause{200};  // between the pieces of a trickling answer
};

class ScriptedApiServer {
 public:
  ScriptedApiServer();
  ~ScriptedApiServer();
  ScriptedApiServer(const ScriptedApiServer&) = delete;
  ScriptedApiServer& operator=(const ScriptedApiServer&) = delete;

  // The answer to requests with this method and this path (without the query, its escapes
  // decoded). The method
  // "WATCH" stands for a GET with watch=true in its query. Anything else gets a 404 Status.
  void Answer(const std::string& method, const std::string& path, ScriptedAnswer answer);

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "METHOD TARGET" of each request so far.
  std::vector<std::string> requests() const;

 private:
  void Serve();
  void Talk(int client);
  ScriptedAnswer Find(const std::string& method, const std::string& target);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> talks_;
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedAnswer> answers_;  // by "METHOD PATH"
  std::vector<std::string> requests_;
};

}  // namespace orx::testsupport
