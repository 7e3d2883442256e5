/*
 * Defines the error values that the header declares, each with a fixed message and constant
 * afterwards.
 */
#include "runtime/config/nodeutils/errors.h"

namespace orx::config::nodeutils {

const errors::Error ErrDifferentArgumentsTypes("src and dst must be of same type");
const errors::Error ErrNonPointerArgument("dst must be a pointer");
const errors::Error ErrNodeNotFound("node not found");

}  // namespace orx::config::nodeutils
