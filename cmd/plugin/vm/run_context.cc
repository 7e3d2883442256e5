#include "cmd/plugin/vm/run_context.h"

#include "runtime/plugin/plugin.h"

namespace orx::vm {

RunContext::RunContext(const boundary::Process& process)
    : process(process), limits(ParseLimits(process.env.Get("ORX_VM_TEST_LIMITS"))) {}

bool RunContext::ProgressHidden() const { return !output.empty() && plugin::Loglevel <= 0 && kubectl_verbosity <= 0; }

kube::client::ClientConfigLoader& RunContext::loader() const {
  if (!loader_) loader_.emplace(process.env, overrides);
  return *loader_;
}

}  // namespace orx::vm
