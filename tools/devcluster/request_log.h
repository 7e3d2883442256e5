// One line per request, "CONNECTION METHOD TARGET", so tests can count requests and
// connections (the connection is the client's port). Ticket values are left out.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/errors/error.h"

namespace orx::devcluster {

class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Appends to the file (mode 0600); without a path the log writes nothing.
  errors::Status Open(const std::string& path);
  void Write(int connection, const std::string& method, const std::string& target);

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
};

// The target with the value of every "ticket" query parameter replaced by "REDACTED".
std::string RedactTickets(const std::string& target);

}  // namespace orx::devcluster
