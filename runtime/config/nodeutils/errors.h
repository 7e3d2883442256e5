// Error values for plugins that copy between configuration document nodes. Published with the
// runtime for them; nothing in the runtime or this plugin returns one, so none of our code
// links this package.
#pragma once

#include "platform/errors/error.h"

namespace orx::config::nodeutils {

extern const errors::Error ErrDifferentArgumentsTypes;  // "src and dst must be of same type"
extern const errors::Error ErrNonPointerArgument;       // "dst must be a pointer"
extern const errors::Error ErrNodeNotFound;             // "node not found"

}  // namespace orx::config::nodeutils
