// A small program on the command framework, for the tests that run a real binary.
#include <iostream>

#include "platform/cli/command.h"

// Prints to std::cout directly, the way a command written without regard to the framework's own
// output stream would.
int main(int argc, char** argv) {
  using namespace orx::cli;
  auto root = Command::New("vm");
  root->short_help = "VM Plugin";
  // Static storage lets the captureless run function below read the parsed value.
  static std::int32_t verbose = 0;
  root->PersistentFlags().Int32Var(&verbose, "verbose", "", 0, "Sets the log level");

  auto console = Command::New("web-console");
  console->short_help = "Access a VM's web console.";
  // The run function calls args.front(), which is only defined on a non-empty list; this check
  // refuses an empty one first.
  console->args = MinimumNArgs(1);
  console->silence_usage = true;
  console->run = [](Command&, const Args& args) -> orx::errors::Status {
    if (args.front() == "bad") return orx::errors::Fail("no such vm");
    std::cout << "console of " << args.front() << " at level " << verbose << "\n";
    return {};
  };
  console->valid_args_function = [](Command&, const Args&, const std::string& partial) {
    std::cout << "noise a careless function prints" << std::endl;
    std::vector<std::string> out;
    for (std::string name : {"vm-a", "vm-b", "other"}) {
      // The tab parts candidate from description. For the partial word "vm" this keeps vm-a and
      // vm-b and drops other.
      if (name.starts_with(partial)) out.push_back(name + "\ta virtual machine");
    }
    return out;
  };
  root->AddCommand(console);

  auto status = root->Execute(Args(argv + 1, argv + argc));
  return status ? 0 : 1;
}
