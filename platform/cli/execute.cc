// Running a command line: find the command, parse its flags, check its arguments, run the
// nearest persistent pre-run hook and the command, and report a failure.
#include <ostream>

#include "platform/cli/command.h"
#include "platform/cli/command_search.h"
#include "platform/cli/completion.h"
#include "platform/text/quote.h"

namespace orx::cli {
namespace {

bool Requested(Command& cmd, const char* flag) {
  auto set = cmd.Flags().GetBool(flag);
  return set && *set;
}

template <class Member>
bool SetOnSelfOrAncestor(const Command& cmd, Member member) {
  for (const Command* c = &cmd; c != nullptr; c = c->Parent()) {
    if (c->*member) return true;
  }
  return false;
}

}  // namespace

errors::Status Command::Execute(const Args& argv) {
  if (Command* root = Root(); root != this) return root->Execute(argv);
  InitDefaultHelpCmd();
  InitDefaultCompletionCmd();
  if (!argv.empty() && IsCompletionRequest(argv.front())) {
    RunCompletionRequest(*this, argv);
    return {};
  }
  auto found = Find(argv);
  if (!found) {
    ReportFailure(*this, found.error());
    return errors::Fail(found.error());
  }
  auto [cmd, words] = *found;
  auto status = ExecuteFound(*cmd, words);
  if (!status) ReportFailure(*cmd, status.error());
  return status;
}

errors::Status Command::ExecuteFound(Command& cmd, const Args& words) {
  if (!cmd.deprecated.empty()) {
    cmd.OutOrStdout() << "Command " << text::Quote(cmd.Name()) << " is deprecated, " << cmd.deprecated << "\n";
  }
  for (Command* c = &cmd; c != nullptr; c = c->Parent()) c->MergePersistentFlags();
  cmd.InitDefaultHelpFlag();
  auto args = cmd.Flags().Parse(words, &cmd.ErrOrStderr());
  if (!args) return errors::Fail(args.error());
  if (Requested(cmd, "help")) {
    cmd.OutOrStdout() << cmd.HelpString();
    return {};
  }
  if (!cmd.version.empty() && Requested(cmd, "version")) {
    cmd.OutOrStdout() << cmd.version << "\n";
    return {};
  }
  // A word that names no child of a command made of children is a typo, not an argument.
  if (!args->empty() && !cmd.Commands().empty() && (!cmd.Runnable() || !cmd.HasParent())) {
    return errors::Fail(detail::UnknownCommand(cmd, args->front()));
  }
  if (!cmd.Runnable()) {
    cmd.OutOrStdout() << cmd.HelpString();
    return {};
  }
  if (cmd.args) {
    if (auto s = cmd.args(cmd, *args); !s) return s;
  }
  for (Command* c = &cmd; c != nullptr; c = c->Parent()) {
    if (!c->persistent_pre_run) continue;
    if (auto s = c->persistent_pre_run(cmd, *args); !s) return s;
    break;
  }
  return cmd.run(cmd, *args);
}

void Command::ReportFailure(Command& cmd, const errors::Error& error) {
  if (!SetOnSelfOrAncestor(cmd, &Command::silence_errors)) {
    // Messages carry names and answers from outside; none may steer the terminal.
    cmd.ErrOrStderr() << "Error: " << text::PrintableLines(error.message()) << "\n";
  }
  if (!SetOnSelfOrAncestor(cmd, &Command::silence_usage)) {
    cmd.ErrOrStderr() << cmd.UsageString() << "\n";
  }
}

}  // namespace orx::cli
