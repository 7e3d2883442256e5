// Usage and help texts as the plugin runtime renders them, styling off.
#include "runtime/plugin/help.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/component/style.h"
#include "runtime/plugin/plugin.h"
#include "runtime/plugin/test_descriptor.h"
#include "tests/support/scoped_env.h"

namespace orx::plugin {
namespace {

using testing::ScopedEnv;
using Words = std::vector<std::string>;

// The texts compare without styling, also when the tests run on a terminal.
std::string StripStyling(const std::string& s) {
  // A styling sequence is dropped from its escape character through the closing 'm', so a bold
  // "Usage:" comes out as the plain word.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      i = s.find('m', i);
      // Without a closing 'm' the rest of the text is dropped; going on would wrap i round to 0 at
      // the ++i and scan the text again without end.
      if (i == std::string::npos) break;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The spacing fits a listing where this is the longest flag; a longer one, such as "--context
// string", shifts the text, so that test spells out its own lines.
const char* kVerboseListing =
    "      --verbose int32   Sets the log level between 0 to 9 for this command invocation.\n";

// vm
// ├── web-console NAME   runnable, long help, example, alias wc, flag --short
// ├── image              not runnable
// │   ├── list ARGS      alias ls
// │   └── prune
// ├── disk               runnable, with a child
// │   └── attach NAME
// └── topics             a help topic
struct HelpFixture {
  PluginDescriptor descriptor;
  Plugin plugin;
  // The --short flag writes through a pointer to this member, so the fixture must stay where it
  // was built.
  bool short_output = false;

  // Aliases and display name go into the descriptor before NewPlugin gets it; without a display
  // name the descriptor keeps the map it came with.
  explicit HelpFixture(std::vector<std::string> aliases = {}, std::string display_name = "") {
    descriptor = testing::VmLikeDescriptor();
    descriptor.Aliases = std::move(aliases);
    if (!display_name.empty()) {
      descriptor.CommandMap = {testing::MapEntry("", display_name)};
    }
    auto p = NewPlugin(descriptor);
    // A constructor cannot use the ASSERT macros, so a failed setup throws, which GoogleTest
    // reports as a failure of the running test.
    if (!p) throw std::runtime_error(p.error().message());
    plugin = *p;
    // An empty body is enough to make a command runnable; nullptr instead gives a command that
    // groups others or, without children, a help topic.
    auto run = [](cli::Command&, const cli::Args&) -> errors::Status { return {}; };
    auto wc = Add(plugin.Cmd, "web-console NAME", "Access a VM's web console.", run);
    wc->long_help = "Request a URL which can be opened in a web browser to access a VM's web console.";
    wc->example = "orx vm web-console <VM_NAME>\norx vm web-console <VM_NAME> --short";
    wc->aliases = {"wc"};
    wc->Flags().BoolVar(&short_output, "short", "", false, "Output the result in a shorter message");
    auto image = Add(plugin.Cmd, "image", "Manage images", nullptr);
    Add(image, "list ARGS", "List images", run)->aliases = {"ls"};
    Add(image, "prune", "Remove unused images", run);
    auto disk = Add(plugin.Cmd, "disk", "Show disks", run);
    Add(disk, "attach NAME", "Attach a disk", run);
    Add(plugin.Cmd, "topics", "About topics", nullptr);
  }

  static cli::CommandPtr Add(const cli::CommandPtr& parent, const std::string& use, const std::string& short_help,
                             cli::RunFunc run) {
    auto c = cli::Command::New(use);
    c->short_help = short_help;
    c->run = std::move(run);
    parent->AddCommand(c);
    return c;
  }

  // Runs the plugin with the given arguments and returns what it wrote, so the pages are checked
  // through Execute and not by calling printHelp directly.
  std::string Help(const Words& args) {
    std::ostringstream out;
    plugin.Cmd->SetOut(&out);
    auto status = plugin.Execute(args);
    // The stream ends with this call while the plugin lives on, so the pointer to it is taken back
    // before returning.
    plugin.Cmd->SetOut(nullptr);
    EXPECT_TRUE(status.has_value()) << status.error().message();
    return StripStyling(out.str());
  }
};

// With group and command unset, GetInvocationContext reports no context, whatever environment the
// tests were started from.
void ClearContext(ScopedEnv& env) {
  env.Set(kInvokedGroupEnv, std::nullopt);
  env.Set(kInvokedCommandEnv, std::nullopt);
  env.Set(kCommandMappedFromEnv, std::nullopt);
}

// The root cannot run, so it has a single usage line. Subcommands come out by name and not in the
// order added, and topics moves to its own section. The name column is 13 wide plus one blank:
// "web-console" has 11 characters and three blanks after it. Topic labels carry the path, so their
// column is 16 wide, three more for "vm ".
TEST(HelpTest, Root) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture f;
  const std::string expected = std::string(
                                   "VM Plugin for ORX Workload CLI\n"
                                   "\n"
                                   "Usage:\n"
                                   "  orx vm [command]\n"
                                   "\n"
                                   "Available Commands:\n"
                                   "  disk          Show disks\n"
                                   "  image         Manage images\n"
                                   "  web-console   Access a VM's web console.\n"
                                   "\n"
                                   "Flags:\n"
                                   "  -h, --help            help for vm\n") +
                               kVerboseListing +
                               "\n"
                               "Additional help topics:\n"
                               "  vm topics        About topics\n"
                               "\n"
                               "Use \"orx vm [command] --help\" for more information about a command.\n";
  EXPECT_EQ(f.Help({}), expected) << "no command shows the root's help";
  EXPECT_EQ(f.Help({"--help"}), expected);
  EXPECT_EQ(f.Help({"help"}), expected);
}

// kubectl's shape: the root's persistent flags are listed by "options" alone, every other page
// points there, and the root keeps only its own flags.
TEST(HelpTest, GlobalOptionsListedApart) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture f;
  std::string context;
  f.plugin.Cmd->PersistentFlags().StringVar(&context, "context", "", "", "The kubeconfig context to use");
  ListGlobalOptionsApart(f.plugin);
  const std::string options_line =
      "Use \"orx vm options\" for a list of global command-line options (applies to all commands).\n";

  const std::string root = f.Help({"--help"});
  EXPECT_NE(root.find("  options       Print the list of flags inherited by all commands\n"), std::string::npos)
      << root;
  // The root still lists its own -h, now in a narrower column because --verbose no longer stands
  // beside it.
  EXPECT_NE(root.find("\nFlags:\n  -h, --help   help for vm\n\n"), std::string::npos) << root;
  EXPECT_TRUE(root.ends_with("more information about a command.\n" + options_line)) << root;

  const std::string command = f.Help({"web-console", "--help"});
  EXPECT_TRUE(command.ends_with("      --short   Output the result in a shorter message\n\n" + options_line))
      << command;
  EXPECT_EQ(command.find("Global Flags"), std::string::npos) << command;
  EXPECT_EQ(command.find("--context"), std::string::npos) << command;

  // The listing itself, and its own help without the pointer to itself.
  EXPECT_EQ(f.Help({"options"}), std::string("The following options can be passed to any command:\n\n"
                                             "      --context string   The kubeconfig context to use\n"
                                             "      --verbose int32    Sets the log level between 0 to 9 for this "
                                             "command invocation.\n"));
  EXPECT_EQ(f.Help({"options", "--help"}).find("Use \"orx vm options\""), std::string::npos);
}

// There is no invocation context here: the alias list starts with the command's name in one
// fixture and with the display name in the other, where it also replaces "vm" in the usage and
// footer lines.
TEST(HelpTest, RootAliasesAndDisplayName) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture plain({"v"});
  EXPECT_NE(plain.Help({"-h"}).find("\nAliases:\n  vm, v\n\nAvailable Commands:\n"), std::string::npos);

  HelpFixture mapped({"v", "machine"}, "operations vms");
  const std::string help = mapped.Help({"-h"});
  EXPECT_TRUE(
      help.starts_with("VM Plugin for ORX Workload CLI\n\nUsage:\n  orx operations vms "
                       "[command]\n\nAliases:\n  operations vms, v, machine\n"))
      << help;
  EXPECT_TRUE(
      help.ends_with("\nUse \"orx operations vms [command] --help\" for more information "
                     "about a command.\n"))
      << help;
}

// The long help leads in place of the short one. Just the first example line is indented; the
// second prints as written. Own and global flags are aligned separately, so their help columns
// differ.
TEST(HelpTest, RunnableCommandWithAliasExampleAndFlag) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture f;
  EXPECT_EQ(f.Help({"web-console", "--help"}),
            std::string("Request a URL which can be opened in a web browser to access a VM's web "
                        "console.\n"
                        "\n"
                        "Usage:\n"
                        "  orx vm web-console NAME [flags]\n"
                        "\n"
                        "Aliases:\n"
                        "  web-console, wc\n"
                        "\n"
                        "Examples:\n"
                        "  orx vm web-console <VM_NAME>\n"
                        "orx vm web-console <VM_NAME> --short\n"
                        "\n"
                        "Flags:\n"
                        "  -h, --help    help for web-console\n"
                        "      --short   Output the result in a shorter message\n"
                        "\n"
                        "Global Flags:\n") +
                kVerboseListing);
}

// Without a run function there is no "[flags]" usage line, just the "[command]" one, and calling
// the command gives the same page as --help. The list column is 11 wide here: "prune" is followed
// by seven blanks, six of padding and one separator.
TEST(HelpTest, CommandThatCannotRun) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture f;
  const std::string expected = std::string(
                                   "Manage images\n"
                                   "\n"
                                   "Usage:\n"
                                   "  orx vm image [command]\n"
                                   "\n"
                                   "Available Commands:\n"
                                   "  list        List images\n"
                                   "  prune       Remove unused images\n"
                                   "\n"
                                   "Flags:\n"
                                   "  -h, --help   help for image\n"
                                   "\n"
                                   "Global Flags:\n") +
                               kVerboseListing +
                               "\n"
                               "Use \"orx vm image [command] --help\" for more information about a command.\n";
  EXPECT_EQ(f.Help({"image", "--help"}), expected);
  EXPECT_EQ(f.Help({"image"}), expected) << "invoking it shows its help";
}

// A command that runs and has children gets both usage lines with a blank line between them, one
// from useLineEx and one from commandPathEx.
TEST(HelpTest, RunnableCommandWithChildren) {
  ScopedEnv env;
  ClearContext(env);
  HelpFixture f;
  EXPECT_EQ(f.Help({"disk", "--help"}),
            std::string("Show disks\n"
                        "\n"
                        "Usage:\n"
                        "  orx vm disk [flags]\n"
                        "\n"
                        "  orx vm disk [command]\n"
                        "\n"
                        "Available Commands:\n"
                        "  attach      Attach a disk\n"
                        "\n"
                        "Flags:\n"
                        "  -h, --help   help for disk\n"
                        "\n"
                        "Global Flags:\n") +
                kVerboseListing +
                "\n"
                "Use \"orx vm disk [command] --help\" for more information about a command.\n");
}

// In order: web-console is the mapped command, so "console" takes its name and NAME stays; list
// lies below image, so its use line follows "ops images"; image cannot run and shows just the
// "[command]" line; disk is outside web-console, so both of its lines fall back to the bare
// invocation; with an empty mapping "ops vm" is ignored and the tree's path is printed.
TEST(HelpTest, InvocationContextVariants) {
  const struct {
    const char* name;
    const char* group;
    const char* command;
    // Path of the plugin command that the invoked words stand for; empty means no mapping.
    const char* mapped;
    // The arguments use the plugin's own names; the words the user typed reach it through the
    // environment alone.
    Words args;
    std::string starts;  // the help text up to the flags
  } cases[] = {
      {"the mapped command itself",
       "",
       "console",
       "web-console",
       {"web-console", "-h"},
       "Request a URL which can be opened in a web browser to access a VM's web console.\n\n"
       "Usage:\n  orx console NAME\n\nAliases:\n  console, wc\n\nExamples:\n"},
      {"below the mapped command",
       "ops",
       "images",
       "image",
       {"image", "list", "-h"},
       "List images\n\nUsage:\n  orx ops images list ARGS\n\nAliases:\n  list, ls\n\nFlags:\n"},
      {"a mapped group",
       "ops",
       "images",
       "image",
       {"image", "-h"},
       "Manage images\n\nUsage:\n  orx ops images [command]\n\nAvailable Commands:\n"},
      {"not below the mapped command",
       "",
       "console",
       "web-console",
       {"disk", "-h"},
       "Show disks\n\nUsage:\n  orx console\n\n  orx console [command]\n\nAvailable Commands:\n"},
      {"no mapped path: the plain usage line",
       "ops",
       "vm",
       "",
       {"web-console", "-h"},
       "Request a URL which can be opened in a web browser to access a VM's web console.\n\n"
       "Usage:\n  orx vm web-console NAME [flags]\n\nAliases:\n  web-console, wc\n"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    // All three variables are set in every case, empty ones too, so no value from outside the case
    // shows through.
    env.Set(kInvokedGroupEnv, c.group);
    env.Set(kInvokedCommandEnv, c.command);
    env.Set(kCommandMappedFromEnv, c.mapped);
    HelpFixture f;
    const std::string help = f.Help(c.args);
    EXPECT_TRUE(help.starts_with(c.starts)) << c.name << "\n" << help;
  }
}

// The footer gets the tool's name in two ways: added before the invocation for a mapped group, and
// already part of the path under a host root.
TEST(HelpTest, FooterUnderAMappedGroupAndUnderTheHostRoot) {
  {
    ScopedEnv env;
    env.Set(kInvokedGroupEnv, "ops");
    env.Set(kInvokedCommandEnv, "images");
    env.Set(kCommandMappedFromEnv, "image");
    HelpFixture f;
    EXPECT_TRUE(f.Help({"image", "-h"})
                    .ends_with("\n\nUse \"orx ops images [command] --help\" for more information about a command.\n"));
  }
  ScopedEnv env;
  ClearContext(env);
  // This root has no host tool annotation, so HostToolName answers orx as well; the footer must
  // still name it once.
  auto host = cli::Command::New("orx");
  auto vm = cli::Command::New("vm");
  auto child = cli::Command::New("get");
  // The child has to be runnable, or vm would have no available subcommand to point to.
  child->run = [](cli::Command&, const cli::Args&) -> errors::Status { return {}; };
  host->AddCommand(vm);
  vm->AddCommand(child);
  EXPECT_EQ(formatHelpFooter(*vm), "\nUse \"orx vm [command] --help\" for more information about a command.\n");
  EXPECT_EQ(formatHelpFooter(*child), "") << "no available children, no footer";
}

// The display name sits on the root alone: it leads the path of get, while get's alias list starts
// with its own name and keeps the order given.
TEST(HelpTest, PiecesWithoutContext) {
  auto root = cli::Command::New("vm");
  root->annotations[cli::kCommandDisplayNameAnnotation] = "machines";
  auto blank = cli::Command::New("");
  blank->run = [](cli::Command&, const cli::Args&) -> errors::Status { return {}; };
  auto get = cli::Command::New("get NAME");
  get->aliases = {"g", "fetch"};
  root->AddCommand(get);
  EXPECT_EQ(useLineEx(*get, std::nullopt), "machines get NAME");
  EXPECT_EQ(commandPathEx(*get, std::nullopt), "machines get");
  EXPECT_EQ(aliasesWithMappedName(*get), "get, g, fetch");
  EXPECT_EQ(aliasesWithMappedName(*root), "machines");
  // A blank usage line leaves the host tool's name alone.
  EXPECT_EQ(StripStyling(formatUsageHelpSection(*blank)), "Usage:\n  orx\n");
}

TEST(TemplateFuncsTest, TableOfHelpers) {
  for (const char* name : {"printHelp", "rpad", "bold", "underline", "trimTrailingWhitespaces", "beginsWith"}) {
    EXPECT_TRUE(TemplateFuncs.contains(name)) << name;
  }
  EXPECT_EQ(TemplateFuncs.size(), 6u);
  // std::get throws unless the type matches the entry exactly, so these lookups also pin the
  // signatures of the helpers they take out.
  auto rpad = std::get<std::function<std::string(const std::string&, int)>>(TemplateFuncs.at("rpad"));
  EXPECT_EQ(rpad("ab", 5), "ab   ");
  auto trim = std::get<std::function<std::string(const std::string&)>>(TemplateFuncs.at("trimTrailingWhitespaces"));
  EXPECT_EQ(trim("a b \t\n"), "a b");
  auto begins = std::get<std::function<bool(const std::string&, const std::string&)>>(TemplateFuncs.at("beginsWith"));
  // The blank in the prefix matters: formatHelpFooter tests for "orx " so that a longer name
  // merely starting with those letters does not match.
  EXPECT_TRUE(begins("orx vm", "orx "));
  EXPECT_FALSE(begins("vm", "orx "));
}

}  // namespace
}  // namespace orx::plugin
