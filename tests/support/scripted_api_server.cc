/*
 * Plays an HTTP server whose answers a test sets by method and path. Serve accepts connections on
 * one thread and gives each its own Talk thread, which reads a request, looks up its answer
 * through Find and writes it at the chosen pace. mutex_ guards the answers and the request log,
 * since the test and the Talk threads both use them. The serving loops watch stop_, so that the
 * destructor can join the threads.
 */
#include "tests/support/scripted_api_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "tests/support/loopback_socket.h"

namespace orx::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// No trickle lasts longer, whoever is still listening.
constexpr std::chrono::seconds kLongestTrickle{60};

std::string Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    default:
      return status >= 500 ? "Server Error" : "Status";
  }
}

// The value of a header in `head`, matched without regard to case; empty when it is absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // name must be given in lower case. The line break in front keeps content-length from matching
  // inside a header such as X-Content-Length.
  auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  auto start = head.find_first_not_of(' ', at + name.size() + 3);
  return head.substr(start, head.find("\r\n", start) - start);
}

// The path with its %XX escapes decoded, as routes are written.
std::string Unescaped(const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // In a%2Fb the digits 2F become a slash, giving a/b; a percent sign without two hex digits
    // after it stays as it is.
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

// Sleeps `pause` in small steps; false once the server stops.
bool Rest(std::chrono::milliseconds pause, const std::atomic<bool>& stop) {
  for (auto end = Clock::now() + pause; Clock::now() < end;) {
    if (stop) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !stop;
}

}  // namespace

ScriptedApiServer::ScriptedApiServer() {
  listen_fd_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedApiServer::~ScriptedApiServer() {
  stop_ = true;
  // Only Serve adds to talks_, so once its thread is joined the list can be walked without a lock.
  thread_.join();
  for (auto& t : talks_) t.join();
  ::close(listen_fd_);
}

void ScriptedApiServer::Answer(const std::string& method, const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[method + " " + path] = std::move(answer);
}

std::vector<std::string> ScriptedApiServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

ScriptedAnswer ScriptedApiServer::Find(const std::string& method, const std::string& target) {
  std::lock_guard lock(mutex_);
  // Logged before the lookup and as sent, so unmatched requests and query strings show up too.
  requests_.push_back(method + " " + target);
  const auto query = target.find('?');
  const std::string path = Unescaped(target.substr(0, query));
  // The added ampersands make watch=true match as a whole parameter at any position: rewatch=true
  // does not count.
  const bool watch =
      query != std::string::npos && ("&" + target.substr(query + 1) + "&").find("&watch=true&") != std::string::npos;
  // GET /pods?watch=true looks for "WATCH /pods", so a list and a watch of one path can have
  // different answers; other parameters play no part.
  if (auto it = answers_.find((method == "GET" && watch ? "WATCH" : method) + " " + path); it != answers_.end()) {
    return it->second;
  }
  return {.status = 404,
          .body = R"({"kind":"Status","apiVersion":"v1","status":"Failure","message":"not found","reason":"NotFound",)"
                  R"("code":404})"};
}

void ScriptedApiServer::Serve() {
  while (!stop_) {
    if (!Readable(listen_fd_)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) talks_.emplace_back([this, client] { Talk(client); });
  }
}

// One connection: requests one after another, as long as the client keeps it.
void ScriptedApiServer::Talk(int client) {
  while (!stop_) {
    std::string head = ReadHead(client, stop_);
    if (head.find("\r\n\r\n") == std::string::npos) break;
    std::string body(std::strtoul(HeaderValue(head, "content-length").c_str(), nullptr, 10), '\0');
    // The body is read only to clear it from the connection, where the next head has to begin.
    for (std::size_t got = 0; got < body.size() && !stop_;) {
      if (!Readable(client)) continue;
      ssize_t n = ::read(client, body.data() + got, body.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    const auto first_blank = head.find(' ');
    const std::string method = head.substr(0, first_blank);
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so two characters from 4 on are taken: /a.
    const std::string target = head.substr(first_blank + 1, head.find(' ', first_blank + 1) - first_blank - 1);
    const ScriptedAnswer answer = Find(method, target);
    const std::string status_line = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    const auto give_up = Clock::now() + kLongestTrickle;
    if (answer.pace == ScriptedAnswer::Pace::kTrickleHeaders) {
      bool open = WriteAll(client, status_line);
      // The blank line that ends a head is never sent, so the client keeps waiting for headers
      // until it gives up, the server stops or the time is over.
      for (int n = 0; open && Clock::now() < give_up && Rest(answer.pause, stop_); ++n) {
        open = WriteAll(client, "X-Trickle-" + std::to_string(n) + ": " + std::to_string(n) + "\r\n");
      }
      break;
    }
    if (answer.pace == ScriptedAnswer::Pace::kTrickleBody) {
      // Blank lines: nothing to a JSON reader and nothing to a watch, but bytes all the same.
      bool open = WriteAll(client, status_line + "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n");
      while (open && Clock::now() < give_up && Rest(answer.pause, stop_)) open = WriteAll(client, "\n");
      break;
    }
    // The exact length tells the client where the answer ends, so the connection can carry another
    // request.
    if (!WriteAll(client, status_line + "Content-Type: application/json\r\nContent-Length: " +
                              std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body)) {
      break;
    }
  }
  ::close(client);
}

}  // namespace orx::testsupport
