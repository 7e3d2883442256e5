// OpenSSL reports failures on a per-thread error queue; this turns that queue into one error
// value and leaves it empty, so a later failure never reports an earlier one's causes.
#pragma once

#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

// "context: reason; reason" with the queued reasons oldest first, or just "context" when the
// queue is empty. The queue is cleared either way.
errors::Error OpenSslError(std::string_view context);

// Drops whatever is queued, for callers that expect and handle a failure themselves.
void ClearOpenSslErrors();

}  // namespace orx::crypto
