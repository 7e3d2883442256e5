#include "runtime/plugin/lint/lint.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace orx::plugin::lint {
namespace {

using Words = std::vector<std::string>;

TEST(WordListTest, HoldsTheVocabularyInStoredOrder) {
  auto root = cli::Command::New("lint");
  auto terms = loadPluginWords(*root);
  ASSERT_TRUE(terms.has_value()) << terms.error().message();
  EXPECT_EQ(terms->Nouns.size(), 122u);
  EXPECT_EQ(terms->Verbs.size(), 46u);
  EXPECT_EQ(terms->GlobalFlags.size(), 17u);
  EXPECT_EQ(terms->CmdFlags.size(), 229u);
  EXPECT_EQ(terms->Verbs.front(), "activate");
  EXPECT_EQ(terms->Verbs.back(), "version");
  EXPECT_EQ(terms->Nouns.front(), "accelerator");
  EXPECT_EQ(terms->GlobalFlags, (Words{"column", "context", "debug", "help", "kube-api-burst", "kube-api-qps",
                                       "kubeconfig", "kubeconfig-context", "kubeconfig-yaml", "log-file", "namespace",
                                       "no-color", "output-format", "v", "verbose", "verbosity", "yes"}));
  EXPECT_EQ(terms->CmdFlags.front(), "accelerator-name");

  // The built-in commands and flags keep to the vocabulary.
  for (const char* verb : {"describe", "version", "info", "generate-docs", "completion"}) {
    EXPECT_TRUE(contains(terms->Verbs, verb)) << verb;
  }
  EXPECT_TRUE(contains(terms->Nouns, "post-install"));
  EXPECT_TRUE(contains(terms->CmdFlags, "docs-dir"));
  EXPECT_TRUE(contains(terms->GlobalFlags, "verbose"));

  // The vm plugin's own words are not standard, which is what its lint reports.
  for (const auto* list : {&terms->Nouns, &terms->Verbs, &terms->GlobalFlags, &terms->CmdFlags}) {
    for (const char* word : {"vm", "web-console", "short"}) EXPECT_FALSE(contains(*list, word)) << word;
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size()) << "duplicate entries";
  }
}

TEST(WordListTest, ParseErrorIsPrintedThroughTheCommand) {
  auto cmd = cli::Command::New("lint");
  std::ostringstream out;
  cmd->SetOut(&out);
  auto terms = ParsePluginWords(*cmd, "---\nnouns: [a, b\n");
  ASSERT_FALSE(terms.has_value());
  EXPECT_EQ(out.str(), "Unmarshal: " + terms.error().message());
  EXPECT_FALSE(terms.error().message().empty());

  out.str("");
  EXPECT_FALSE(ParsePluginWords(*cmd, "---\nnouns: {a: 1}\n").has_value()) << "not a list";
  EXPECT_TRUE(out.str().starts_with("Unmarshal: "));
  EXPECT_FALSE(ParsePluginWords(*cmd, "- a\n- b\n").has_value()) << "not a mapping";

  auto partial = ParsePluginWords(*cmd, "---\nverbs: [get]\n");
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(partial->Verbs, Words{"get"});
  EXPECT_TRUE(partial->Nouns.empty());
}

TEST(RawUseTest, FirstWord) {
  EXPECT_EQ(rawUse("web-console NAME"), "web-console");
  EXPECT_EQ(rawUse("  lint\targs"), "lint");
  EXPECT_EQ(rawUse("vm"), "vm");
  EXPECT_EQ(rawUse(""), "");
  EXPECT_EQ(rawUse("   "), "");
  EXPECT_TRUE(contains({"a", "B"}, "B"));
  EXPECT_FALSE(contains({"a", "B"}, "b")) << "matching is case-sensitive";
}

// A plugin-like tree: root NAME with a lint command under it and the given children.
struct LintTree {
  cli::CommandPtr root;
  cli::CommandPtr lint = cli::Command::New("lint");

  explicit LintTree(const std::string& name) : root(cli::Command::New(name)) { root->AddCommand(lint); }
  cli::CommandPtr Add(const std::string& use, cli::Command* parent = nullptr) {
    auto c = cli::Command::New(use);
    (parent ? parent : root.get())->AddCommand(c);
    return c;
  }
  Results Lint() {
    auto runner = NewCommandLinter(*lint);
    EXPECT_TRUE(runner.has_value());
    bool clean = runner->Run();
    EXPECT_EQ(clean, runner->Findings().empty());
    return runner->Findings();
  }
};

TEST(LintTest, TermsOfRootAndDirectChildren) {
  LintTree t("get");  // a verb is no top-level term
  t.Add("post-install");
  t.Add("describe");
  t.Add("lint extra args");  // first word lint: no term check
  t.Add("help [command]");
  auto hidden = t.Add("frobnicate NAME");
  hidden->hidden = true;  // hidden children are checked too
  auto exempt = t.Add("wiggle");
  exempt->annotations["no-lint"] = "";  // a child's own exemption does not count
  auto deep = t.Add("cluster");
  t.Add("zap", deep.get());  // grandchildren are not term-checked
  t.Add("");                 // nameless: nothing to judge, and no failure

  EXPECT_EQ(t.Lint(), (Results{{"get",
                                {"unknown top-level term get, expected standard noun",
                                 "unknown subcommand term frobnicate, expected standard term",
                                 "unknown subcommand term wiggle, expected standard term"}}}));
}

TEST(LintTest, NoLintRootSkipsTermsButNotFlags) {
  LintTree t("vm");
  t.root->annotations["no-lint"] = "true";
  t.Add("web-console");
  int32_t level = 0;
  t.root->PersistentFlags().Int32Var(&level, "loud", "", 0, "");
  EXPECT_EQ(t.Lint(), (Results{{"vm", {"unexpected global flag loud, expected standard flag"}}}));
}

TEST(LintTest, FlagsThroughTheTree) {
  LintTree t("cluster");
  bool b = false;
  std::string s;
  // Root: a persistent flag merged into the flag set is judged once, as a global flag.
  t.root->PersistentFlags().BoolVar(&b, "yes", "y", false, "");
  t.root->PersistentFlags().BoolVar(&b, "loud", "", false, "");
  t.root->MergePersistentFlags();
  t.root->Flags().StringVar(&s, "name", "", "", "");
  t.root->Flags().StringVar(&s, "colour", "", "", "");
  t.root->Flags().StringVar(&s, "shade", "", "", "");
  t.root->Flags().Lookup("shade")->annotations["no-lint"] = {"true"};
  // A persistent flag's exemption does not count.
  t.root->PersistentFlags().Lookup("loud")->annotations["no-lint"] = {"true"};

  auto get = t.Add("get");
  get->Flags().BoolVar(&b, "wobble", "", false, "");
  // Defined twice on one command: judged as a persistent flag only.
  get->Flags().StringVar(&s, "kubeconfig", "", "", "");
  get->PersistentFlags().StringVar(&s, "kubeconfig", "", "", "");
  get->PersistentFlags().StringVar(&s, "twice", "", "", "");
  get->Flags().StringVar(&s, "twice", "", "", "");

  // No flags of its own: neither it nor its subtree is looked at.
  auto quiet = t.Add("list");
  auto below = t.Add("show", quiet.get());
  below->Flags().BoolVar(&b, "unseen", "", false, "");

  // Its usage string is not exactly "lint": flags are checked.
  auto lint_like = t.Add("lint now");
  lint_like->Flags().BoolVar(&b, "fuzz", "", false, "");
  // The lint command itself is never checked.
  t.lint->Flags().BoolVar(&b, "ignored", "", false, "");

  EXPECT_EQ(
      t.Lint(),
      (Results{
          {"cluster",
           {"unexpected flag colour, expected standard flag", "unexpected global flag loud, expected standard flag"}},
          {"get",
           {"unexpected flag wobble, expected standard flag", "unexpected global flag twice, expected standard flag"}},
          {"lint now", {"unexpected flag fuzz, expected standard flag"}},
      }));
}

TEST(LintTest, CleanTreeAndRepeatedRunsStartAfresh) {
  LintTree t("cluster");
  t.Add("get");
  t.Add("post-install");
  std::string dir;
  t.Add("generate-docs")->Flags().StringVar(&dir, "docs-dir", "d", "", "");
  EXPECT_TRUE(t.Lint().empty());

  LintTree bad("vm");
  EXPECT_EQ(bad.Lint().size(), 1u);
  EXPECT_TRUE(t.Lint().empty()) << "a second run must not see the first one's findings";
}

TEST(LintTest, LintCommandWithoutParentFindsNothing) {
  auto lone = cli::Command::New("lint");
  auto runner = NewCommandLinter(*lone);
  ASSERT_TRUE(runner.has_value());
  EXPECT_TRUE(runner->Run());
}

}  // namespace
}  // namespace orx::plugin::lint
