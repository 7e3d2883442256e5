#include <fmt/core.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/cli/docs.h"
#include "platform/text/quote.h"
#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/command_map.h"
#include "runtime/plugin/invocation_context.h"

namespace orx::plugin {
namespace {

// The output directory must exist already: generating into a fresh tree by mistake would
// scatter pages where nobody looks for them.
errors::Status CheckDocsDir(const std::string& dir) {
  const std::string message = fmt::format(
      "error reading docs output directory '{}', make sure directory exists or provide docs "
      "output directory as input value to '--docs-dir' flag",
      dir);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    // Unlike errors::FromErrno's form, the cause starts in lower case in this message.
    std::string cause = std::strerror(errno);
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return errors::Fail(fmt::format("{}: stat {}: {}", message, dir, cause));
  }
  if (!S_ISDIR(st.st_mode)) return errors::Fail(message);
  return {};
}

// Pages link to each other by file name; every page name starts with the host tool's name.
std::string LinkHandler(const std::string& host, const std::string& link) {
  if (link.starts_with(host)) return link;
  return fmt::format("{}_{}", host, link);
}

}  // namespace

std::string docsDir = kDefaultDocsDir;

cli::RunFunc getGenDocFn(PluginDescriptor* descriptor) {
  return [descriptor](cli::Command& cmd, const cli::Args&) -> errors::Status {
    if (docsDir.empty()) docsDir = kDefaultDocsDir;
    if (auto ok = CheckDocsDir(docsDir); !ok) return ok;
    cli::Command* parent = cmd.Parent();
    if (parent == nullptr) return errors::Fail("generate-docs is not part of a plugin's commands");
    cli::CommandPtr plugin_root = parent->shared_from_this();

    // The pages document the plugin under the tool that runs it: orx, or kubectl for its plugin.
    const std::string host = HostToolName(cmd);
    auto host_root = cli::Command::New(host);
    host_root->short_help = host == "orx" ? "The main ORX CLI" : "The " + host + " command-line tool";
    host_root->disable_auto_gen_tag = true;
    host_root->annotations[kHostToolAnnotation] = host;
    rebuildOrxCommandTree(*host_root, plugin_root, descriptor);
    auto generated = cli::GenMarkdownTreeCustom(
        *host_root, docsDir, [](const std::string&) { return std::string(); },
        [&host](const std::string& link) { return LinkHandler(host, link); });
    // The host root ends with this run; the plugin's tree must not point at it afterwards.
    host_root->RemoveCommand(plugin_root.get());
    if (!generated) {
      return errors::Fail(fmt::format("error generating docs {}", text::Quote(generated.error().message())));
    }
    return {};
  };
}

cli::CommandPtr newGenDocsCmd(PluginDescriptor* descriptor) {
  auto cmd = cli::Command::New("generate-docs");
  cmd->short_help = "Generate the cli framework's documentation for all subcommands";
  cmd->hidden = true;
  cmd->run = getGenDocFn(descriptor);
  cmd->Flags().StringVar(&docsDir, "docs-dir", "d", kDefaultDocsDir, "destination for docs output");
  return cmd;
}

}  // namespace orx::plugin
