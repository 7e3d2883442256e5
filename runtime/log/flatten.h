// Turns a logger's name and its key/value items into the text of one line.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "runtime/log/value.h"

namespace orx::log {

// "[prefix] msg: error key=json ...\n". Items come in pairs; "msg" must be text and "error" an
// error (the last of each wins and neither is listed); other keys keep the position of their
// first occurrence and show their last value as compact JSON. A malformed list or a value JSON
// cannot hold gives an error whose message is the warning to show instead.
errors::Result<std::string> flatten(std::string_view prefix, const KeyValues& items);

}  // namespace orx::log
