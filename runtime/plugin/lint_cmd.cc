/*
 * Provides the hidden lint command, which checks the tree it has been added to. The command is
 * built at the first call and shared afterwards. A tree without findings prints nothing and
 * succeeds.
 */
#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::plugin {

const cli::CommandPtr& lintCmd() {
  static const cli::CommandPtr cmd = [] {
    auto c = cli::Command::New("lint");
    c->short_help = "Lint the cli framework's command structure";
    c->long_help =
        "Lint this command's full flag and cmd tree. The cmd or flag will be skipped when "
        "annotated with 'no-lint'";
    c->hidden = true;
    c->silence_usage = true;
    c->run = [](cli::Command& self, const cli::Args&) -> errors::Status {
      auto linter = lint::NewCommandLinter(self);
      if (!linter) return errors::Fail(linter.error());
      if (linter->Run()) return {};
      // The table comes first, since the returned error says only that linting failed and not why.
      linter->Output();
      return errors::Fail("linting of the cli framework's command tree failed");
    };
    return c;
  }();
  return cmd;
}

}  // namespace orx::plugin
