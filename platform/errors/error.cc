/*
 * Builds errors from other errors or an errno by putting their texts together.
 */
#include "platform/errors/error.h"

#include <cstring>

namespace orx::errors {

Error Wrap(std::string_view context, const Error& cause) {
  std::string message(context);
  message += ": ";
  message += cause.message();
  return Error(std::move(message), cause.http_status()).WithHint(cause.hint());
}

Error Join(const std::vector<Error>& errors) {
  std::string message;
  for (const auto& e : errors) {
    if (!message.empty()) message += "; ";
    message += e.message();
  }
  // The parts' status codes and hints are not carried over; an empty list gives an empty message.
  return Error(std::move(message));
}

Error FromErrno(std::string_view context, int err) {
  std::string message(context);
  message += ": ";
  message += std::strerror(err);
  return Error(std::move(message));
}

}  // namespace orx::errors
