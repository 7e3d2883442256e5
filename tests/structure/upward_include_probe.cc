// Compiled as if it were part of a platform package: the include below points up to the runtime,
// which a platform package must not see, so building this file has to fail.
#include "runtime/log/log.h"
