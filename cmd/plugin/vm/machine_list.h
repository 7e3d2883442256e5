// The virtual machines a user may mean. One bounded list of them: a single GET on the collection
// of one namespace or of all, answered in full within a time limit, so that a choice or a hint
// offered to the user never waits long on a large or slow cluster. And web-console without a
// machine name, on a terminal: the user chooses one of the namespace's machines, and the run goes
// on with it as if it had been named.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/rest/rest_client.h"

namespace orx::vm {

// A list answer larger than this is not read: at a few hundred bytes an item it holds tens of
// thousands of names, more than anyone picks from with Tab or in a question.
inline constexpr std::size_t kMaxListBytes = 8 << 20;

struct MachineListQuery {
  std::string namespace_name;  // empty: every namespace
  std::string name;            // non-empty: only the machines of this name (a field selector)
  int max_items = 0;           // above 0: the server is asked for at most this many
  std::chrono::milliseconds time_limit{std::chrono::seconds(5)};
};

struct MachineSummary {
  std::string name;
  std::string namespace_name;
  std::string power_state;   // spec.powerState as the cluster gave it; empty when it gave none
  bool powered_off = false;  // the state web-console refuses

  bool operator==(const MachineSummary&) const = default;
};

// The machines the answer lists, sorted by namespace and name. Items whose name is not an object
// name, or that do not read as a machine, are left out: such a name could not be asked for anyway.
// Fails with the request's error (e.g. Forbidden), or when the answer is not a list.
errors::Result<std::vector<MachineSummary>> ListMachines(const kube::rest::RESTClient& rest,
                                                         const MachineListQuery& query);

// The same through a client of its own, made from the loader's configuration, for a run that has
// no connection yet; a server that stops sending is given up on within the time limit too.
errors::Result<std::vector<MachineSummary>> ListMachines(kube::client::ClientConfigLoader& loader,
                                                         const MachineListQuery& query);

// Whether a missing name is asked for: a person types on standard input and reads standard
// error (where the question is drawn when standard output is not a terminal), and no -o asks
// for output a script reads.
bool PickerApplies(const RunContext& ctx);

// Lists the namespace's machines and lets the user choose the one to run web-console for. When
// there is nothing to choose from because the list cannot be had, fails with `no_name`, the error
// the run has without the picker. Leaving the question sets ctx.left_question and fails with
// nothing printed.
errors::Result<std::string> PickMachine(RunContext& ctx, cli::Command& cmd, const errors::Error& no_name);

// The question itself: the machines (at least one) as options with their power states, a
// powered-off one marked, the first one that is not powered off focused. Empty when the user
// left it (Esc, Ctrl-C, Ctrl-D).
errors::Result<std::optional<std::string>> ChooseMachine(const boundary::Process& process,
                                                         const std::vector<MachineSummary>& machines,
                                                         const std::string& namespace_name);

}  // namespace orx::vm
