// Errors travel as values. An Error is a message, plus the HTTP status when it stands for an
// API server's answer, so that callers can tell Forbidden and NotFound from other failures.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace orx::errors {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, int http_status = 0)
      : message_(std::move(message)), http_status_(http_status) {}

  const std::string& message() const { return message_; }
  // The status code of the API server's answer this error reports; 0 when there was none.
  int http_status() const { return http_status_; }

 private:
  std::string message_;
  int http_status_ = 0;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> Fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// "context: cause"; the cause's status code is kept.
Error Wrap(std::string_view context, const Error& cause);
// One error for several faults of one check: their messages joined with "; ".
Error Join(const std::vector<Error>& errors);
// "context: <the system's text for err>", the form every failed system call is reported in.
Error FromErrno(std::string_view context, int err);

}  // namespace orx::errors
