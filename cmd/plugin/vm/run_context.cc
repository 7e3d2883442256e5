#include "cmd/plugin/vm/run_context.h"

namespace orx::vm {

RunContext::RunContext(kube::loading::Environment env)
    : loader(env), limits(ParseLimits(env.Get("ORX_VM_TEST_LIMITS"))) {}

}  // namespace orx::vm
