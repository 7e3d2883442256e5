#include "cmd/plugin/vm/run_context.h"

namespace orx::vm {

RunContext::RunContext(kube::loading::Environment environment)
    : env(std::move(environment)), limits(ParseLimits(env.Get("ORX_VM_TEST_LIMITS"))) {}

kube::client::ClientConfigLoader& RunContext::loader() {
  if (!loader_) loader_.emplace(env, overrides);
  return *loader_;
}

}  // namespace orx::vm
