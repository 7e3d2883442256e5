// generate-docs and the documentation tree that the command map shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/command_map.h"
#include "runtime/plugin/plugin.h"
#include "runtime/plugin/test_descriptor.h"
#include "tests/support/temp_dir.h"

namespace orx::plugin {
namespace {

using testsupport::TempDir;
using Names = std::vector<std::string>;

// The source path comes first, then the destination.
constexpr auto Entry = testing::MapEntry;

// vm
// ├── web-console NAME   (alias wc, flag --short)
// ├── image              (no run operation)
// │   └── list
// └── secret             (hidden)
struct DocsFixture {
  // Must live as long as the plugin: built-in commands keep a reference to it and read it when
  // they run. That is also how a test can see the map sorted after a run.
  PluginDescriptor descriptor;
  Plugin plugin;
  bool short_output = false;

  explicit DocsFixture(std::vector<CommandMapEntry> map = {}) {
    descriptor = testing::VmLikeDescriptor();
    descriptor.CommandMap = std::move(map);
    auto p = NewPlugin(descriptor);
    // ASSERT macros cannot be used in a constructor, so a failed setup leaves by exception.
    if (!p) throw std::runtime_error(p.error().message());
    plugin = *p;
    // Does nothing, but its presence matters: a command with a run operation gets a usage block on
    // its page, and "image" is left without one on purpose.
    auto run = [](cli::Command&, const cli::Args&) -> errors::Status { return {}; };
    auto wc = cli::Command::New("web-console NAME");
    wc->short_help = "Access a VM's web console.";
    wc->aliases = {"wc"};
    wc->run = run;
    // The flag writes into the fixture's member, and copied commands share the flag set, so the
    // fixture has to outlive them all.
    wc->Flags().BoolVar(&short_output, "short", "", false, "Output the result in a shorter message");
    auto image = cli::Command::New("image");
    image->short_help = "Manage images";
    auto list = cli::Command::New("list");
    list->short_help = "List images";
    list->run = run;
    image->AddCommand(list);
    auto secret = cli::Command::New("secret");
    secret->short_help = "Keeps a secret";
    secret->hidden = true;
    secret->run = run;
    plugin.AddCommands({wc, image, secret});
  }

  // Runs generate-docs into a fresh directory and returns the pages.
  std::map<std::string, std::string> Generate() {
    TempDir dir;
    std::ostringstream out, err;
    plugin.Cmd->SetOut(&out);
    plugin.Cmd->SetErr(&err);
    auto status = plugin.Execute({"generate-docs", "--docs-dir", dir.path()});
    // The streams are local to this call, so the command must let go of them before they are
    // destroyed.
    plugin.Cmd->SetOut(nullptr);
    plugin.Cmd->SetErr(nullptr);
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // successful status.
    EXPECT_TRUE(status.has_value()) << status.error().message();
    EXPECT_EQ(err.str(), "");
    return dir.Files();
  }
};

// The map yields names in ascending byte order, so expected lists must be written that way.
// "orx_vm.md" comes before "orx_vm_image.md" because '.' sorts below '_'.
Names Keys(const std::map<std::string, std::string>& files) {
  Names names;
  for (const auto& [name, content] : files) names.push_back(name);
  return names;
}

TEST(GenerateDocsTest, VmPluginPages) {
  DocsFixture f;
  auto pages = f.Generate();
  // Neither "secret" nor the plugin's built-in commands, generate-docs among them, get a page,
  // because they are hidden.
  EXPECT_EQ(Keys(pages),
            (Names{"orx.md", "orx_vm.md", "orx_vm_image.md", "orx_vm_image_list.md", "orx_vm_web-console.md"}));
  EXPECT_EQ(pages["orx.md"],
            "## orx\n\nThe main ORX CLI\n\n### Options\n\n```\n  -h, --help   help for orx\n```\n\n"
            "### SEE ALSO\n\n* [orx vm](orx_vm.md)\t - VM Plugin for ORX Workload CLI\n\n");
  // The links name the parent first and then the children by name: "image" precedes "web-console"
  // although it was added later.
  EXPECT_EQ(pages["orx_vm.md"],
            "## orx vm\n\nVM Plugin for ORX Workload CLI\n\n### Options\n\n```\n"
            "  -h, --help            help for vm\n"
            "      --verbose int32   Sets the log level between 0 to 9 for this command invocation.\n"
            "```\n\n### SEE ALSO\n\n"
            "* [orx](orx.md)\t - The main ORX CLI\n"
            "* [orx vm image](orx_vm_image.md)\t - Manage images\n"
            "* [orx vm web-console](orx_vm_web-console.md)\t - Access a VM's web console.\n\n");
  // The command's own flag and the one it gets from the plugin root appear in separate sections.
  EXPECT_EQ(pages["orx_vm_web-console.md"],
            "## orx vm web-console\n\nAccess a VM's web console.\n\n"
            "```\norx vm web-console NAME [flags]\n```\n\n"
            "### Options\n\n```\n"
            "  -h, --help    help for web-console\n"
            "      --short   Output the result in a shorter message\n```\n\n"
            "### Options inherited from parent commands\n\n```\n"
            "      --verbose int32   Sets the log level between 0 to 9 for this command invocation.\n"
            "```\n\n### SEE ALSO\n\n* [orx vm](orx_vm.md)\t - VM Plugin for ORX Workload CLI\n\n");
  // A command without run operation has no usage block.
  EXPECT_EQ(pages["orx_vm_image.md"].find("```\norx vm image"), std::string::npos);
  EXPECT_EQ(f.plugin.Cmd->Parent(), nullptr) << "the plugin root is not left under the host root";
}

TEST(GenerateDocsTest, CommandMapPlacesCopiesAtTheirDestinations) {
  // In the first case "web-console" sorts above "image list", is placed first and takes "console",
  // so the other copy is dropped. In the second, "vm" already names the plugin root, so the copy
  // is dropped as well, yet the live root is still hidden and only the host page remains. For "vm
  // console" the first word finds the live plugin root, and the copy becomes one of its children.
  // In the last case, "image" cannot go to "vm" for the same reason as in the second.
  const struct {
    const char* name;
    std::vector<CommandMapEntry> map;
    Names pages;
  } cases[] = {
      {"same destination: the higher source path wins",
       {Entry("image list", "console"), Entry("web-console", "console")},
       {"orx.md", "orx_console.md", "orx_vm.md", "orx_vm_image.md", "orx_vm_image_list.md", "orx_vm_web-console.md"}},
      {"the whole plugin at its own name: nothing but the host root is left", {Entry("", "vm")}, {"orx.md"}},
      {"the whole plugin elsewhere: documented there only",
       {Entry("", "operations vms")},
       {"orx.md", "orx_operations.md", "orx_operations_vms.md", "orx_operations_vms_image.md",
        "orx_operations_vms_image_list.md", "orx_operations_vms_web-console.md"}},
      {"through the plugin's own name: among the live plugin's children",
       {Entry("web-console", "vm console")},
       {"orx.md", "orx_vm.md", "orx_vm_console.md", "orx_vm_image.md", "orx_vm_image_list.md",
        "orx_vm_web-console.md"}},
      {"three words: two empty commands are made on the way",
       {Entry("image list", "a b c")},
       {"orx.md", "orx_a.md", "orx_a_b.md", "orx_a_b_c.md", "orx_vm.md", "orx_vm_image.md", "orx_vm_image_list.md",
        "orx_vm_web-console.md"}},
      {"a hidden command is documented at its destination",
       {Entry("secret", "hush")},
       {"orx.md", "orx_hush.md", "orx_vm.md", "orx_vm_image.md", "orx_vm_image_list.md", "orx_vm_web-console.md"}},
      {"unknown source, empty destination and a taken destination are skipped",
       {Entry("missing", "nowhere"), Entry("web-console", ""), Entry("image", "vm")},
       {"orx.md", "orx_vm.md", "orx_vm_image.md", "orx_vm_image_list.md", "orx_vm_web-console.md"}},
  };
  for (const auto& c : cases) {
    // Each case needs its own plugin, since a run can hide the live root or add copies among its
    // children.
    DocsFixture f(c.map);
    EXPECT_EQ(Keys(f.Generate()), c.pages) << c.name;
  }
}

TEST(GenerateDocsTest, MappedPagesUseTheEntryAndDestination) {
  CommandMapEntry entry = Entry("web-console", "console");
  entry.Description = "Open a console";
  entry.Aliases = {"c"};
  // The entries are given in ascending order of source path, so the sort has to swap them, which
  // the check of the map further down relies on.
  DocsFixture f({Entry("image list", "a b images"), entry});
  auto pages = f.Generate();
  // The copy's use line becomes just the destination word, so the NAME argument is gone from the
  // usage. The shared flag set still brings --short, but --verbose is missing because the copy no
  // longer sits below the plugin root.
  EXPECT_EQ(pages["orx_console.md"],
            "## orx console\n\nOpen a console\n\n```\norx console [flags]\n```\n\n"
            "### Options\n\n```\n"
            "  -h, --help    help for console\n"
            "      --short   Output the result in a shorter message\n```\n\n"
            "### SEE ALSO\n\n* [orx](orx.md)\t - The main ORX CLI\n\n");
  // A command made only to bridge the path has no description, which leaves the blank lines here
  // and the empty text after the dash in the link.
  EXPECT_EQ(pages["orx_a.md"],
            "## orx a\n\n\n\n### Options\n\n```\n  -h, --help   help for a\n```\n\n"
            "### SEE ALSO\n\n* [orx](orx.md)\t - The main ORX CLI\n"
            "* [orx a b](orx_a_b.md)\t - \n\n");
  // The map is left sorted, deepest source first; the live command keeps its own texts.
  EXPECT_EQ(f.descriptor.CommandMap[0].SourceCommandPath, "web-console");
  EXPECT_EQ(f.descriptor.CommandMap[1].SourceCommandPath, "image list");
  // The lookup starts at the live plugin root, not at the copy. mapCommand edits only the copy, so
  // the use line, description and aliases must be as the fixture set them.
  auto wc = f.plugin.Cmd->Find({"web-console"});
  ASSERT_TRUE(wc.has_value());
  EXPECT_EQ(wc->first->use, "web-console NAME");
  EXPECT_EQ(wc->first->short_help, "Access a VM's web console.");
  EXPECT_EQ(wc->first->aliases, Names{"wc"});
}

TEST(GenerateDocsTest, WholePluginMappedHidesTheLiveRoot) {
  // The destination is the plugin's own place, so no copy is added, but the hidden mark is set
  // regardless and remains after the run.
  DocsFixture f({Entry("", "vm")});
  f.Generate();
  EXPECT_TRUE(f.plugin.Cmd->hidden);
}

TEST(GenerateDocsTest, DirectoryMustExist) {
  TempDir dir;
  const std::string file = dir.Join("file");
  std::ofstream(file) << "x";
  const std::string missing = dir.Join("missing");
  const std::string prefix = "error reading docs output directory '";
  const std::string suffix =
      "', make sure directory exists or provide docs output directory as input value to "
      "'--docs-dir' flag";
  // The system's reason is appended only when stat fails. The plain file exists, so its message
  // stops after the suffix; the missing path and the path below a file end with their own stat
  // errors.
  const struct {
    std::string dir;
    std::string message;
  } cases[] = {
      {missing, prefix + missing + suffix + ": stat " + missing + ": no such file or directory"},
      {file, prefix + file + suffix},
      {file + "/below", prefix + file + "/below" + suffix + ": stat " + file + "/below: not a directory"},
  };
  for (const auto& c : cases) {
    DocsFixture f;
    std::ostringstream err;
    f.plugin.Cmd->SetErr(&err);
    auto status = f.plugin.Execute({"generate-docs", "-d", c.dir});
    ASSERT_FALSE(status.has_value()) << c.dir;
    EXPECT_EQ(status.error().message(), c.message);
    // The error must reach the user too, followed by the usage text, and not only the caller
    // through the status.
    EXPECT_TRUE(err.str().starts_with("Error: " + c.message + "\nUsage:\n")) << err.str();
  }
  EXPECT_EQ(Keys(dir.Files()), Names{"file"}) << "nothing written";
}

TEST(GenerateDocsTest, AWriteErrorStopsAtThatPage) {
  TempDir dir;
  // A directory where a page should go cannot be written as a file.
  std::filesystem::create_directory(dir.Join("orx_vm_web-console.md"));
  // No command map is given, so "web-console" keeps its usual page name and meets the directory
  // that blocks it.
  DocsFixture f;
  std::ostringstream err;
  f.plugin.Cmd->SetErr(&err);
  auto status = f.plugin.Execute({"generate-docs", "-d", dir.path()});
  ASSERT_FALSE(status.has_value());
  // Only the frame of the message is checked: the fixed opening and the closing quote around the
  // underlying cause.
  EXPECT_TRUE(status.error().message().starts_with("error generating docs \"")) << status.error().message();
  EXPECT_TRUE(status.error().message().ends_with("\"")) << status.error().message();
  // Children come before their parent: the image pages were written, the later ones were not.
  EXPECT_EQ(Keys(dir.Files()), (Names{"orx_vm_image.md", "orx_vm_image_list.md"}));
  // The plugin root has to be detached from the host root on the failure path as well.
  EXPECT_EQ(f.plugin.Cmd->Parent(), nullptr);
}

TEST(GenerateDocsTest, DefaultDirectoryIsRelativeToTheWorkingDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir.Join("docs/cli/commands"));
  // The working directory belongs to the whole process, so it is put back at the end, before the
  // temporary directory is destroyed.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Both argument lists must end at the default directory. docsDir is one variable for the
  // process, so its value is checked after each run.
  for (const Names& args : {Names{"generate-docs"}, Names{"generate-docs", "-d", ""}}) {
    DocsFixture f;
    auto status = f.plugin.Execute(args);
    EXPECT_TRUE(status.has_value()) << status.error().message();
    EXPECT_EQ(docsDir, kDefaultDocsDir);
    EXPECT_TRUE(std::filesystem::exists(dir.Join("docs/cli/commands/orx_vm.md")));
    // Without this, the second round would find the first round's page and prove nothing.
    std::filesystem::remove(dir.Join("docs/cli/commands/orx_vm.md"));
  }
  std::filesystem::current_path(cwd);
}

TEST(DeepCopyTest, CopiesTheSubtreeAndLeavesTheOriginalAlone) {
  auto root = cli::Command::New("vm");
  auto image = cli::Command::New("image");
  auto list = cli::Command::New("list ARGS");
  root->AddCommand(image);
  image->AddCommand(list);
  // Adds a help child, so the copy also goes through the step that replaces the help command.
  image->InitDefaultHelpCmd();
  image->annotations["k"] = "v";
  bool flag = false;
  image->Flags().BoolVar(&flag, "all", "", false, "");

  auto copy = deepCopy(*image);
  ASSERT_NE(copy.get(), image.get());
  // The link goes one way: the copy points at the parent, but the parent does not list it, as the
  // last check of this test confirms.
  EXPECT_EQ(copy->Parent(), root.get()) << "the copy keeps the parent link";
  EXPECT_EQ(copy->annotations, image->annotations);
  EXPECT_EQ(copy->Flags().Lookup("all"), image->Flags().Lookup("all")) << "flag sets are shared";

  auto copied_children = copy->Commands();
  auto original_children = image->Commands();
  ASSERT_EQ(copied_children.size(), original_children.size());
  // Children are compared pairwise by position, so both lists must come in the same order. The
  // check on the originals' parents covers the step in cloneChildCommands that gives a child back
  // after its removal from the copy cleared the link.
  for (std::size_t i = 0; i < copied_children.size(); ++i) {
    EXPECT_NE(copied_children[i].get(), original_children[i].get());
    EXPECT_EQ(copied_children[i]->use, original_children[i]->use);
    EXPECT_EQ(copied_children[i]->Parent(), copy.get());
    EXPECT_EQ(original_children[i]->Parent(), image.get()) << "originals keep their parent";
  }
  ASSERT_NE(copy->HelpCommand(), nullptr);
  EXPECT_NE(copy->HelpCommand(), image->HelpCommand()) << "the help command is the copy's own";
  // Pointing at the original's help command would tie the copy to the live tree.
  EXPECT_EQ(copy->HelpCommand()->Parent(), copy.get());

  // These are the four fields mapCommand changes on a copy, so none of them may be shared with the
  // original.
  copy->use = "pictures";
  copy->short_help = "changed";
  copy->aliases = {"p"};
  copy->hidden = true;
  EXPECT_EQ(image->use, "image");
  EXPECT_EQ(image->short_help, "");
  EXPECT_TRUE(image->aliases.empty());
  EXPECT_FALSE(image->hidden);
  EXPECT_EQ(root->Commands().size(), 1u) << "the copy is not added anywhere by itself";
}

}  // namespace
}  // namespace orx::plugin
