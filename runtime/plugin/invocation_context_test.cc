/*
 * Tests how the invocation variables become a context, how command paths are split and resolved
 * against a command tree, and how both combine into the text of an invocation. The environment
 * case sets the three variables and reads them back through the running process; the other cases
 * pass strings or build a context directly. The tree cases build the same small tree afresh in
 * each test and compare found commands by address, so a different command with an equal name would
 * not pass.
 */
#include "runtime/plugin/invocation_context.h"

#include <gtest/gtest.h>

#include "runtime/plugin/command_path.h"
#include "tests/support/scoped_env.h"

namespace orx::plugin {
namespace {

using testing::ScopedEnv;
using Words = std::vector<std::string>;

// vm
// ├── web-console NAME (alias wc)
// └── image
//     └── list
struct Tree {
  cli::CommandPtr root = cli::Command::New("vm");
  cli::CommandPtr web_console = cli::Command::New("web-console NAME");
  cli::CommandPtr image = cli::Command::New("image");
  cli::CommandPtr list = cli::Command::New("list");
  Tree() {
    // The alias lets the tests tell a search by name alone, which must miss "wc", from one that
    // also accepts aliases.
    web_console->aliases = {"wc"};
    root->AddCommand(web_console);
    root->AddCommand(image);
    image->AddCommand(list);
  }
};

// Hands on all three variables at every call, so no case inherits a value from the one before.
// Unset (nullopt) and empty stay distinct here, because both are tested.
void SetContext(ScopedEnv& env, std::optional<std::string> group, std::optional<std::string> command,
                std::optional<std::string> mapped) {
  env.Set(kInvokedGroupEnv, std::move(group));
  env.Set(kInvokedCommandEnv, std::move(command));
  env.Set(kCommandMappedFromEnv, std::move(mapped));
}

TEST(InvocationContextTest, ReadFromTheEnvironmentAtEveryCall) {
  ScopedEnv env;
  SetContext(env, std::nullopt, std::nullopt, "web-console");
  EXPECT_FALSE(GetInvocationContext().has_value()) << "the mapped path alone is no context";

  // Variables that are set but empty count the same as unset ones.
  SetContext(env, "", "", "web-console");
  EXPECT_FALSE(GetInvocationContext().has_value());

  SetContext(env, "operations", "vm", "web-console");
  auto ctx = GetInvocationContext();
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->InvokedGroupPath(), "operations");
  EXPECT_EQ(ctx->InvokedCommandName(), "vm");
  EXPECT_EQ(ctx->MappedSourceCommandPath(), "web-console");
  EXPECT_EQ(ctx->CLIInvocationString(), "operations vm");

  // The command alone makes this a context; the blank group is then dropped when the pieces are
  // joined, so no leading blank appears before "vm".
  SetContext(env, "  ", "vm", std::nullopt);
  // Read again because a context holds its own strings and does not follow later changes to the
  // environment.
  ctx = GetInvocationContext();
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->CLIInvocationString(), "vm");
  EXPECT_EQ(ctx->MappedSourceCommandPath(), "");

  SetContext(env, "ops", std::nullopt, std::nullopt);
  ASSERT_TRUE(GetInvocationContext().has_value()) << "a group alone is a context";
}

TEST(BuildInvocationStringTest, DropsBlankPiecesAndKeepsTheOthersAsTheyAre) {
  EXPECT_EQ(buildInvocationString({}), "");
  EXPECT_EQ(buildInvocationString({"", " \t", "\n"}), "");
  EXPECT_EQ(buildInvocationString({"operations", "vm"}), "operations vm");
  EXPECT_EQ(buildInvocationString({"", "vm"}), "vm");
  EXPECT_EQ(buildInvocationString({"  orx", "vm web-console", "[command]"}), "  orx vm web-console [command]");
  // Three blanks result: the trailing one of the first piece, the joining one, and the leading one
  // of the second.
  EXPECT_EQ(buildInvocationString({"a ", " b"}), "a   b");
}

TEST(HierarchyFromPathTest, SplitsAtRunsOfWhiteSpace) {
  EXPECT_EQ(hierarchyFromPath(""), Words{});
  EXPECT_EQ(hierarchyFromPath("   "), Words{});
  EXPECT_EQ(hierarchyFromPath("vm"), Words{"vm"});
  EXPECT_EQ(hierarchyFromPath("  operations \t vm\nconsole "), (Words{"operations", "vm", "console"}));
  // The no-break space takes two bytes in UTF-8, so splitting has to look at decoded characters
  // rather than single bytes.
  EXPECT_EQ(hierarchyFromPath("a\u00a0b"), (Words{"a", "b"})) << "no-break space separates words";
}

TEST(FindSubCommandByHierarchyTest, FindsByNameAndReportsTheParent) {
  Tree t;
  // With no words to follow, the result is the starting command itself, paired with its own parent
  // and not with the start.
  auto [self, self_parent] = findSubCommandByHierarchy(*t.image, {}, matchOnCommandName);
  EXPECT_EQ(self, t.image.get());
  EXPECT_EQ(self_parent, t.root.get());

  auto [wc, wc_parent] = findSubCommandByHierarchy(*t.root, {"web-console"}, matchOnCommandName);
  EXPECT_EQ(wc, t.web_console.get());
  EXPECT_EQ(wc_parent, t.root.get());

  auto [list, list_parent] = findSubCommandByHierarchy(*t.root, {"image", "list"}, matchOnCommandName);
  EXPECT_EQ(list, t.list.get());
  EXPECT_EQ(list_parent, t.image.get());

  // One unknown word: the parent is where it would go.
  auto [none, would_be_parent] = findSubCommandByHierarchy(*t.root, {"image", "get"}, matchOnCommandName);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(would_be_parent, t.image.get());

  // Several words whose first is unknown: nothing at all.
  auto [none2, no_parent] = findSubCommandByHierarchy(*t.root, {"disk", "list"}, matchOnCommandName);
  EXPECT_EQ(none2, nullptr);
  EXPECT_EQ(no_parent, nullptr);

  // Aliases are not names.
  EXPECT_EQ(findSubCommandByHierarchy(*t.root, {"wc"}, matchOnCommandName).first, nullptr);
}

// The source path is looked up from the root and has to lead to the command or to one of its
// ancestors. For the command list, source "image" leaves {"list"}, while source "image list" fails
// for the command image because the mapped command lies below it.
TEST(HierarchyFromMappedCommandPathTest, NamesFromTheMappedCommandDown) {
  Tree t;
  const struct {
    const char* source;
    cli::Command* command;
    Words words;
    const char* error;
  } cases[] = {
      {"web-console", t.web_console.get(), {}, ""},
      {"", t.web_console.get(), {"web-console"}, ""},
      {"", t.list.get(), {"image", "list"}, ""},
      {"image", t.list.get(), {"list"}, ""},
      {"", t.root.get(), {}, ""},
      {"disk", t.web_console.get(), {}, "fail to locate mapped command path 'disk'"},
      {"image", t.web_console.get(), {}, "fail to locate mapped command path 'image'"},
      {"image list", t.image.get(), {}, "fail to locate mapped command path 'image list'"},
  };
  for (const auto& c : cases) {
    auto words = hierarchyFromMappedCommandPath(c.source, *c.command);
    // An empty error text marks a case that must succeed. The assertions end the test before a
    // missing value or a missing error could be accessed.
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(words.has_value()) << c.source << ": " << words.error().message();
      EXPECT_EQ(*words, c.words) << c.source;
    } else {
      ASSERT_FALSE(words.has_value()) << c.source;
      EXPECT_EQ(words.error().message(), c.error);
    }
  }
}

// "ops vm" is expected for two different reasons: web-console mapped to itself leaves no further
// words, while "disk" cannot be located and triggers the fallback. For list, an empty mapping adds
// the whole path below the root, "image list", and mapping "image" adds only "list".
TEST(InvocationContextTest, InvocationStringForCommandFallsBackWhenUnmapped) {
  Tree t;
  const struct {
    const char* mapped;
    cli::Command* command;
    const char* expected;
  } cases[] = {
      {"image", t.list.get(), "ops vm list"},
      {"", t.list.get(), "ops vm image list"},
      {"web-console", t.web_console.get(), "ops vm"},
      {"disk", t.list.get(), "ops vm"},
  };
  for (const auto& c : cases) {
    InvocationContext ctx("ops", "vm", c.mapped);
    EXPECT_EQ(ctx.CLIInvocationStringForCommand(*c.command), c.expected) << c.mapped;
  }
}

// The result pairs the deepest command reached with the words that were not used up.
TEST(GetSourceCommandByPathTest, SearchesByNameAndAlias) {
  Tree t;
  auto by_alias = getSourceCommandByPath(*t.root, "wc");
  ASSERT_TRUE(by_alias.has_value());
  EXPECT_EQ(by_alias->first, t.web_console.get());

  auto nested = getSourceCommandByPath(*t.root, " image  list ");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->first, t.list.get());
  EXPECT_TRUE(nested->second.empty());

  // The search stops at image because it has no child "get", and that word is handed back instead
  // of causing a failure.
  auto leftover = getSourceCommandByPath(*t.root, "image get");
  ASSERT_TRUE(leftover.has_value());
  EXPECT_EQ(leftover->first, t.image.get());
  EXPECT_EQ(leftover->second, Words{"get"});

  // When even the first word matches nothing there is no result, rather than the root with
  // everything left over.
  EXPECT_FALSE(getSourceCommandByPath(*t.root, "disk").has_value());
}

}  // namespace
}  // namespace orx::plugin
