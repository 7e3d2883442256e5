// web-console without a machine name, on a terminal: the user chooses one of the namespace's
// machines, and the run goes on with it as if it had been named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/plugin/vm/machine_list.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/errors/error.h"

namespace orx::vm {

// The status of a run the user ended by leaving the question, as a shell reports Ctrl-C.
inline constexpr int kLeftExitStatus = 130;

// Whether a missing name is asked for: a person types on standard input and reads standard
// error (where the question is drawn when standard output is not a terminal), and no -o asks
// for output a script reads.
bool PickerApplies(const RunContext& ctx);

// Lists the namespace's machines, lets the user choose and runs web-console for the choice.
// When there is nothing to choose from because the list cannot be had, the run fails with
// `no_name`, the error it has without the picker. Leaving the question sets ctx.left_question
// and fails with nothing printed.
errors::Status RunWithChosenMachine(RunContext& ctx, cli::Command& cmd, const errors::Error& no_name);

// The question itself: the machines (at least one) as options with their power states, a
// powered-off one marked, the first one that is not powered off focused. Empty when the user
// left it (Esc, Ctrl-C, Ctrl-D).
errors::Result<std::optional<std::string>> ChooseMachine(const boundary::Process& process,
                                                         const std::vector<MachineSummary>& machines,
                                                         const std::string& namespace_name);

}  // namespace orx::vm
