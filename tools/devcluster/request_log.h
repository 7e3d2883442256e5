// The logs tests read: one line per request, "CONNECTION METHOD TARGET", and one line per
// accepted TLS connection, "CONNECTION", so that tests can count requests and connections (the
// connection is the client's port). Ticket values are left out.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::devcluster {

// A file that lines are appended to, each flushed at once; without a path it writes nothing.
class AppendLog {
 public:
  AppendLog() = default;
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // Appends to the file (mode 0600).
  errors::Status Open(const std::string& path);
  void WriteLine(std::string_view line);

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
};

class RequestLog : public AppendLog {
 public:
  void Write(int connection, const std::string& method, const std::string& target);
};

// The target with the value of every "ticket" query parameter replaced by "REDACTED".
std::string RedactTickets(const std::string& target);

}  // namespace orx::devcluster
