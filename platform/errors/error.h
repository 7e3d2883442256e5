// Errors travel as values. An Error is a message, plus the HTTP status when it stands for an
// API server's answer, so that callers can tell Forbidden and NotFound from other failures.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orx::errors {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, int http_status = 0) : message_(std::move(message)), http_status_(http_status) {}

  const std::string& message() const { return message_; }
  // The status code of the API server's answer this error reports; 0 when there was none.
  int http_status() const { return http_status_; }
  // One line on what the user can do about it, printed after the error; empty when there is
  // nothing to add.
  const std::string& hint() const { return hint_; }
  Error WithHint(std::string hint) const {
    Error out = *this;
    out.hint_ = std::move(hint);
    return out;
  }

 private:
  std::string message_;
  int http_status_ = 0;
  std::string hint_;
};

// A value or the error that stands in its place. Marked [[nodiscard]] so that a failure cannot be
// dropped by calling a function for its effect and ignoring what it returns; everything else is
// std::expected's.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};
// Success, or the error that stopped the work.
using Status = Result<void>;

// The one way to fail: `return errors::Fail("message")`, or `return errors::Fail(r.error())` to
// pass a callee's error up unchanged.
inline std::unexpected<Error> Fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }
inline std::unexpected<Error> Fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// "context: cause"; the cause's status code and hint are kept.
Error Wrap(std::string_view context, const Error& cause);
// One error for several faults of one check: their messages joined with "; ".
Error Join(const std::vector<Error>& errors);
// "context: <the system's text for err>", the form every failed system call is reported in.
Error FromErrno(std::string_view context, int err);

}  // namespace orx::errors
