/*
 * Checks the command tree through its public calls: derived names and paths, availability,
 * paddings, flag views, lookup of command words, and copying. Tests that need a whole tree build a
 * fresh Tree of their own, so one test can deprecate, remove or extend commands without affecting
 * another. Results are compared with exact strings, lists and object addresses, which pins down
 * both the wording of messages and which object is returned. The two lookup tests run from tables
 * of cases.
 */
#include "platform/cli/command.h"

#include <gtest/gtest.h>

namespace orx::cli {
namespace {

// No test here executes a command; this function only makes Runnable() true.
errors::Status Ok(Command&, const Args&) { return {}; }

// vm (display name "orx vm") with web-console, a hidden generate-docs, a help topic and a
// group of commands that cannot run.
struct Tree {
  CommandPtr root = Command::New("vm");
  CommandPtr console = Command::New("web-console NAME");
  CommandPtr docs = Command::New("generate-docs");
  CommandPtr topic = Command::New("topics");
  CommandPtr group = Command::New("group");
  CommandPtr leaf = Command::New("leaf");

  Tree() {
    root->annotations[kCommandDisplayNameAnnotation] = "orx vm";
    root->PersistentFlags().Int32Var(nullptr, "verbose", "v", 0, "level");
    root->PersistentFlags().BoolVar(nullptr, "dry-run", "n", false, "dry");
    console->run = Ok;
    console->aliases = {"wc", "console"};
    console->Flags().BoolVar(nullptr, "short", "s", false, "shorter");
    docs->run = Ok;
    docs->hidden = true;
    leaf->run = Ok;
    group->AddCommand(leaf);
    // The children are added in an order that differs from their names' order, so a list in
    // insertion order would fail the ordering test.
    root->AddCommand(console);
    root->AddCommand(docs);
    root->AddCommand(topic);
    root->AddCommand(group);
  }
};

TEST(CommandTest, NamesPathsAndUseLines) {
  Tree t;
  EXPECT_EQ(t.console->Name(), "web-console");
  EXPECT_EQ(t.root->CommandPath(), "orx vm");
  EXPECT_EQ(t.leaf->CommandPath(), "orx vm group leaf");
  // The root's two persistent flags count as its local flags, which is why the suffix appears
  // although Flags() itself is empty.
  EXPECT_EQ(t.root->UseLine(), "orx vm [flags]");
  EXPECT_EQ(t.console->UseLine(), "orx vm web-console NAME [flags]");
  EXPECT_EQ(t.leaf->Root(), t.root.get());

  auto plain = Command::New("tool run [flags]");
  plain->Flags().BoolVar(nullptr, "x", "", false, "x");
  EXPECT_EQ(plain->UseLine(), "tool run [flags]");  // no second [flags]
  auto bare = Command::New("tool");
  EXPECT_EQ(bare->UseLine(), "tool");
  bare->Flags().BoolVar(nullptr, "x", "", false, "x").hidden = true;
  EXPECT_EQ(bare->UseLine(), "tool");  // hidden flags do not count
}

TEST(CommandTest, ChildrenInNameOrderAndRemoval) {
  Tree t;
  std::vector<std::string> names;
  for (const auto& c : t.root->Commands()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"generate-docs", "group", "topics", "web-console"}));
  // The Tree member still holds a reference, so the group outlives its removal and can be examined
  // below.
  t.root->RemoveCommand(t.group.get());
  EXPECT_FALSE(t.group->HasParent());
  // The group is now the top of its own small tree and has no display name, so the "orx vm" part
  // disappears from the path.
  EXPECT_EQ(t.leaf->CommandPath(), "group leaf");
  EXPECT_EQ(t.root->Commands().size(), 3u);
}

TEST(CommandTest, AParentThatIsGoneIsNoParent) {
  auto child = Command::New("child");
  {
    auto parent = Command::New("parent");
    parent->AddCommand(child);
    EXPECT_EQ(child->CommandPath(), "parent child");
  }
  // The end of the block released the only owning reference to the parent, since the child holds
  // it weakly. Lookups then find no parent, and the path starts at the child.
  EXPECT_FALSE(child->HasParent());
  EXPECT_EQ(child->CommandPath(), "child");
}

TEST(CommandTest, AvailabilityAndHelpTopics) {
  Tree t;
  EXPECT_TRUE(t.console->IsAvailableCommand());
  EXPECT_FALSE(t.docs->IsAvailableCommand());   // hidden
  EXPECT_FALSE(t.topic->IsAvailableCommand());  // cannot run, no children
  EXPECT_TRUE(t.topic->IsAdditionalHelpTopicCommand());
  EXPECT_TRUE(t.group->IsAvailableCommand());  // an available child of its own
  EXPECT_FALSE(t.group->IsAdditionalHelpTopicCommand());
  EXPECT_TRUE(t.root->HasHelpSubCommands());
  EXPECT_TRUE(t.root->HasAvailableSubCommands());

  // The leaf is the group's only child. Deprecating it leaves the group with nothing available,
  // and as the group cannot run either, it is neither an available command nor a help topic.
  t.leaf->deprecated = "use something else";
  EXPECT_FALSE(t.group->IsAvailableCommand());
  EXPECT_FALSE(t.group->IsAdditionalHelpTopicCommand());  // its child is no help topic

  t.root->InitDefaultHelpCmd();
  ASSERT_NE(t.root->HelpCommand(), nullptr);
  EXPECT_EQ(t.root->HelpCommand()->Parent(), t.root.get());
  // Help is a child like the others but is reported as unavailable, so code that lists commands
  // has to ask for it separately.
  EXPECT_FALSE(t.root->HelpCommand()->IsAvailableCommand());
  t.root->InitDefaultHelpCmd();  // a second call adds no second help command
  int helps = 0;
  // The comparison adds 1 for each child named "help" and 0 for the others.
  for (const auto& c : t.root->Commands()) helps += c->Name() == "help";
  EXPECT_EQ(helps, 1);
}

TEST(CommandTest, PaddingsCountEveryChildAndStartAtEleven) {
  Tree t;
  EXPECT_EQ(t.console->NamePadding(), 13);  // "generate-docs", though hidden
  // "leaf" has four letters and no siblings, so the minimum applies. The root below gets the same
  // value for another reason: it has no parent to measure.
  EXPECT_EQ(t.leaf->NamePadding(), 11);
  EXPECT_EQ(t.root->NamePadding(), 11);
  // Six letters for "orx vm", one space and thirteen for "generate-docs".
  EXPECT_EQ(t.console->CommandPathPadding(), 20);  // "orx vm generate-docs"
  EXPECT_EQ(t.leaf->CommandPathPadding(), 17);     // "orx vm group leaf"
}

TEST(CommandTest, LocalAndInheritedFlags) {
  Tree t;
  t.group->PersistentFlags().BoolVar(nullptr, "force", "", false, "force");
  // The leaf now has its own "verbose", of another type than the root's. The views must tell the
  // two apart by object and still let the nearer one hide the other.
  t.leaf->Flags().StringVar(nullptr, "verbose", "", "", "shadows the root's");

  auto names = [](const FlagSet& set) {
    std::vector<std::string> out;
    for (const auto& f : set.Sorted()) out.push_back(f->name);
    return out;
  };
  EXPECT_EQ(names(t.root->LocalFlags()), (std::vector<std::string>{"dry-run", "verbose"}));
  EXPECT_EQ(names(t.root->InheritedFlags()), std::vector<std::string>{});
  EXPECT_EQ(names(t.console->LocalFlags()), std::vector<std::string>{"short"});
  EXPECT_EQ(names(t.console->InheritedFlags()), (std::vector<std::string>{"dry-run", "verbose"}));
  EXPECT_EQ(names(t.group->LocalFlags()), std::vector<std::string>{"force"});
  EXPECT_EQ(names(t.leaf->LocalFlags()), std::vector<std::string>{"verbose"});
  // "force" comes from the group and "dry-run" from the root; the root's "verbose" is missing
  // because the leaf defines that name itself.
  EXPECT_EQ(names(t.leaf->InheritedFlags()), (std::vector<std::string>{"dry-run", "force"}));

  // Merging, as parsing does, keeps the views: a merged-in flag is still inherited.
  t.console->MergePersistentFlags();
  // The root's flag object is now in the console's own set too. A view that trusted membership
  // alone would start to call it local.
  EXPECT_NE(t.console->Flags().Lookup("verbose"), nullptr);
  EXPECT_EQ(names(t.console->LocalFlags()), std::vector<std::string>{"short"});
  EXPECT_EQ(names(t.console->InheritedFlags()), (std::vector<std::string>{"dry-run", "verbose"}));
  EXPECT_TRUE(t.console->HasAvailableInheritedFlags());

  t.console->InitDefaultHelpFlag();
  const Flag* help = t.console->Flags().Lookup("help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->shorthand, "h");
  EXPECT_EQ(help->usage, "help for web-console");
}

TEST(CommandTest, HelpFlagLeavesATakenShorthandAlone) {
  auto cmd = Command::New("get");
  cmd->Flags().StringVar(nullptr, "host", "h", "", "host");
  // Only the long form is added here, because replacing the shorthand would change what "-h" means
  // to this command.
  cmd->InitDefaultHelpFlag();
  EXPECT_EQ(cmd->Flags().Lookup("help")->shorthand, "");
  EXPECT_EQ(cmd->Flags().ShorthandLookup("h")->name, "host");
}

TEST(FindTest, FollowsNamesAndAliasesPastFlags) {
  Tree t;
  struct Case {
    Args words;
    Command* want;
    Args rest;
  } cases[] = {
      {{}, t.root.get(), {}},
      {{"web-console", "vm1"}, t.console.get(), {"vm1"}},
      {{"wc", "vm1"}, t.console.get(), {"vm1"}},
      {{"--verbose", "5", "console", "vm1"}, t.console.get(), {"--verbose", "5", "vm1"}},
      {{"--verbose=5", "group", "leaf", "x"}, t.leaf.get(), {"--verbose=5", "x"}},
      {{"group", "x"}, t.group.get(), {"x"}},                          // below the top, a stray word is an argument
      {{"--verbose", "group"}, t.root.get(), {"--verbose", "group"}},  // "group" is the value
      {{"-h", "group"}, t.group.get(), {"-h"}},
      {{"--bogus", "group"}, t.group.get(), {"--bogus"}},          // an unknown flag takes no value
      {{"group", "-v", "leaf"}, t.group.get(), {"-v", "leaf"}},    // "leaf" is the value
      {{"group", "-nv", "leaf"}, t.group.get(), {"-nv", "leaf"}},  // ... of a grouped shorthand
      {{"group", "-v1", "leaf"}, t.leaf.get(), {"-v1"}},
  };
  // No help flag has been set up in this tree, so "-h" is an unknown flag that takes no value, and
  // "group" after it is still found. In the case of "--verbose" followed by "group", no positional
  // word is left, so the root is returned without an error.
  for (const auto& c : cases) {
    auto found = t.root->Find(c.words);
    // The assertion stops the test before a failed result is dereferenced. The streamed text is
    // evaluated only on failure, so error() is not called on a success.
    ASSERT_TRUE(found) << ::testing::PrintToString(c.words) << ": " << found.error().message();
    EXPECT_EQ(found->first, c.want) << ::testing::PrintToString(c.words);
    EXPECT_EQ(found->second, c.rest) << ::testing::PrintToString(c.words);
  }
}

TEST(FindTest, UnknownWordAtTheTopSuggestsCloseNames) {
  Tree t;
  struct Case {
    std::string typed, error;
  } cases[] = {
      {"web-consle", "unknown command \"web-consle\" for \"orx vm\"\n\nDid you mean this?\n\tweb-console\n"},
      {"WEB-CONSOLE", "unknown command \"WEB-CONSOLE\" for \"orx vm\"\n\nDid you mean this?\n\tweb-console\n"},
      {"gr", "unknown command \"gr\" for \"orx vm\"\n\nDid you mean this?\n\tgroup\n"},
      {"generate-doc", "unknown command \"generate-doc\" for \"orx vm\""},  // hidden: no suggestion
      {"zzz", "unknown command \"zzz\" for \"orx vm\""},
  };
  // "web-consle" is one edit away from a name. "WEB-CONSOLE" matches fully once case is ignored,
  // yet is still an error, because the descent compares names exactly and only suggestions ignore
  // case. "zzz" is five edits from "group", the nearest available name, so its message ends
  // without a list.
  for (const auto& c : cases) {
    auto found = t.root->Find({c.typed});
    ASSERT_FALSE(found) << c.typed;
    EXPECT_EQ(found.error().message(), c.error);
  }
}

TEST(CommandTest, ShallowCopySharesFlagsAndNamesTheSameChildren) {
  Tree t;
  auto copy = t.group->ShallowCopy();
  // Both commands point to one flag set, so a flag added through either is seen by the other.
  EXPECT_EQ(&copy->Flags(), &t.group->Flags());
  ASSERT_EQ(copy->Commands().size(), 1u);
  EXPECT_EQ(copy->Commands()[0], t.leaf);
  EXPECT_EQ(t.leaf->Parent(), t.group.get());  // the child still belongs to the original
  // The parent link is copied as well, although the root does not list the copy among its
  // children.
  EXPECT_EQ(copy->Parent(), t.root.get());
  // Plain properties are separate values after the copy, unlike the flag sets.
  copy->use = "renamed";
  EXPECT_EQ(t.group->Name(), "group");
}

}  // namespace
}  // namespace orx::cli
