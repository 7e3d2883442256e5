// Error values shared by code that copies between configuration document nodes.
#pragma once

#include "platform/errors/error.h"

namespace orx::config::nodeutils {

extern const errors::Error ErrDifferentArgumentsTypes;  // "src and dst must be of same type"
extern const errors::Error ErrNonPointerArgument;       // "dst must be a pointer"
extern const errors::Error ErrNodeNotFound;             // "node not found"

}  // namespace orx::config::nodeutils
