// YAML timestamps in every form the usual Go decoders take for a time: RFC 3339, a blank or a
// lower-case "t" instead of "T", a lower-case "z", one-digit fields, and a date alone.
#pragma once

#include <optional>
#include <string_view>

#include "platform/text/time.h"

namespace orx::yaml {

// "2001-12-14", "2001-12-14t21:59:43.10z", "2001-12-14 21:59:43.10 -5", "2001-12-15T02:59:43.1Z".
// A time without a zone is UTC; a date alone is its midnight in UTC.
std::optional<text::TimePoint> ParseTimestamp(std::string_view s);

}  // namespace orx::yaml
