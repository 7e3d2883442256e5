// Rules for the number of positional arguments.
#include "platform/cli/command.h"
#include "platform/cli/command_search.h"

namespace orx::cli {

ArgsRule MinimumNArgs(int n) {
  return [n](Command&, const Args& args) -> errors::Status {
    // The cast keeps the comparison signed. Against an unsigned size, an n of -1 would turn into a
    // huge number and reject every call; here it accepts any count.
    if (static_cast<long>(args.size()) >= n) return {};
    return errors::Fail("requires at least " + std::to_string(n) + " arg(s), only received " +
                        std::to_string(args.size()));
  };
}

errors::Status NoArgs(Command& cmd, const Args& args) {
  if (args.empty()) return {};
  return errors::Fail(detail::UnknownCommand(cmd, args.front()));
}

}  // namespace orx::cli
