/*
 * Exercises FlagSet from the outside: defining flags, parsing word lists, reading values back by
 * name and printing usage text. The table tests build a new Fixture for each word list, so that
 * values left by one case can't reach the next. Smaller sets are built in place for what the
 * fixture lacks, such as string arrays, null targets and flags shared between sets. Error, warning
 * and usage texts are compared whole, so a change of wording in the parser has to be made here as
 * well.
 */
#include "platform/cli/flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orx::cli {
namespace {

// A set like a real command's: a bool with shorthand, an int32 with shorthand, a string, a slice.
struct Fixture {
  bool force = false;
  bool all = false;
  std::int32_t verbose = 0;
  std::string dir;
  std::vector<std::string> tags;
  // The flags write through pointers to the fields above, so a Fixture has to stay where it was
  // built: the set in a copy would still write into the original.
  FlagSet set;

  Fixture() {
    set.BoolVar(&force, "force", "f", false, "force it");
    set.BoolVar(&all, "all", "a", false, "all of them");
    set.Int32Var(&verbose, "verbose", "v", 0, "level");
    set.StringVar(&dir, "docs-dir", "d", "docs/cli/commands", "destination");
    set.StringSliceVar(&tags, "tag", "", {}, "tags");
  }
};

TEST(FlagParseTest, AcceptsTheUsualForms) {
  // Everything after `words` is the full expected state once Parse returns, so a case also checks
  // that flags it doesn't mention keep their defaults.
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> positional;
    bool force, all;
    std::int32_t verbose;
    std::string dir;
    std::vector<std::string> tags;
  } cases[] = {
      {{}, {}, false, false, 0, "docs/cli/commands", {}},
      {{"--verbose", "5", "vm1"}, {"vm1"}, false, false, 5, "docs/cli/commands", {}},
      {{"--verbose=7"}, {}, false, false, 7, "docs/cli/commands", {}},
      {{"-v", "3"}, {}, false, false, 3, "docs/cli/commands", {}},
      {{"-v4"}, {}, false, false, 4, "docs/cli/commands", {}},
      {{"-v=-2"}, {}, false, false, -2, "docs/cli/commands", {}},
      {{"--force"}, {}, true, false, 0, "docs/cli/commands", {}},
      {{"--force", "--force=false"}, {}, false, false, 0, "docs/cli/commands", {}},
      {{"-fa"}, {}, true, true, 0, "docs/cli/commands", {}},
      {{"-fav9"}, {}, true, true, 9, "docs/cli/commands", {}},  // value ends a group
      {{"-fd", "out"}, {}, true, false, 0, "out", {}},          // ... or takes the next word
      {{"a", "--force", "b", "-d", "x", "c"}, {"a", "b", "c"}, true, false, 0, "x", {}},
      {{"a", "--", "--force", "-v"}, {"a", "--force", "-v"}, false, false, 0, "docs/cli/commands", {}},
      {{"-", "x"}, {"-", "x"}, false, false, 0, "docs/cli/commands", {}},
      {{"--docs-dir", ""}, {}, false, false, 0, "", {}},
      {{"--docs-dir", "--force"}, {}, false, false, 0, "--force", {}},  // a value may look like a flag
      {{"--tag", "a,b", "--tag=c"}, {}, false, false, 0, "docs/cli/commands", {"a", "b", "c"}},
      {{"--tag", R"("x,y",z)"}, {}, false, false, 0, "docs/cli/commands", {"x,y", "z"}},
      {{"--verbose", "-2147483648"}, {}, false, false, INT32_MIN, "docs/cli/commands", {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto got = f.set.Parse(c.words);
    std::string label = ::testing::PrintToString(c.words);
    // Ends the whole test on a failed parse, because `*got` below needs a value. The label tells
    // which row it was.
    ASSERT_TRUE(got) << label << ": " << got.error().message();
    // Positional words keep their order with flag values taken out: in "a --force b -d x c", x
    // belongs to -d, which leaves a, b, c.
    EXPECT_EQ(*got, c.positional) << label;
    EXPECT_EQ(f.force, c.force) << label;
    EXPECT_EQ(f.all, c.all) << label;
    // In "-fav9" the bools f and a take no value, so reading goes on to v, which takes the rest,
    // "9". In "-v=-2" the "=" is a separator and not part of the number.
    EXPECT_EQ(f.verbose, c.verbose) << label;
    EXPECT_EQ(f.dir, c.dir) << label;
    // Repeated use adds up: "--tag a,b" gives two items and "--tag=c" a third. Quotes protect a
    // comma, so "x,y",z gives two items, not three.
    EXPECT_EQ(f.tags, c.tags) << label;
  }
}

TEST(FlagParseTest, ReportsBadInput) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--x"}, "unknown flag: --x"},
      {{"--x=1"}, "unknown flag: --x"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"-fxa"}, "unknown shorthand flag: 'x' in -xa"},
      {{"--docs-dir"}, "flag needs an argument: --docs-dir"},
      {{"-d"}, "flag needs an argument: 'd' in -d"},
      {{"-fd"}, "flag needs an argument: 'd' in -d"},
      {{"--verbose", "abc"}, R"(invalid argument "abc" for "-v, --verbose" flag: not a number)"},
      {{"--verbose", "99999999999"}, R"(invalid argument "99999999999" for "-v, --verbose" flag: value out of range)"},
      {{"--verbose=2147483648"}, R"(invalid argument "2147483648" for "-v, --verbose" flag: value out of range)"},
      {{"-v", ""}, R"(invalid argument "" for "-v, --verbose" flag: not a number)"},
      {{"-v", "1.5"}, R"(invalid argument "1.5" for "-v, --verbose" flag: not a number)"},
      {{"--force=maybe"}, R"(invalid argument "maybe" for "-f, --force" flag: not a boolean)"},
      {{"--tag", "a\"b"}, R"(invalid argument "a\"b" for "--tag" flag: quote inside an unquoted field)"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto got = f.set.Parse(c.words);
    ASSERT_FALSE(got) << ::testing::PrintToString(c.words);
    // A shorthand error quotes the group from the failing letter on: "-fxa" is reported as -xa,
    // since f was already read. Errors about a value name both forms of the flag, whichever one
    // was typed.
    EXPECT_EQ(got.error().message(), c.error);
  }
}

TEST(FlagParseTest, MarksChangedAndWarnsAboutDeprecatedFlags) {
  Fixture f;
  // Lookup gives access to the set's own flag, so the text stored here is what Parse prints when
  // the flag is used.
  f.set.Lookup("all")->deprecated = "use --force instead";
  std::ostringstream warnings;
  ASSERT_TRUE(f.set.Parse({"-a", "-v", "1"}, &warnings));
  // The warning uses the long name although "-a" was typed. Comparing the whole stream also shows
  // that -v added nothing to it.
  EXPECT_EQ(warnings.str(), "Flag --all has been deprecated, use --force instead\n");
  EXPECT_TRUE(f.set.Lookup("all")->changed);
  EXPECT_TRUE(f.set.Lookup("verbose")->changed);
  EXPECT_FALSE(f.set.Lookup("force")->changed);
}

TEST(FlagSetTest, TypedGettersCheckNameAndType) {
  Fixture f;
  ASSERT_TRUE(f.set.Parse({"-v", "6", "--tag", "a,b"}));
  EXPECT_EQ(f.set.GetInt32("verbose").value(), 6);
  // This flag wasn't given, so the getter returns the default from its definition.
  EXPECT_EQ(f.set.GetString("docs-dir").value(), "docs/cli/commands");
  EXPECT_EQ(f.set.GetBool("force").value(), false);
  EXPECT_EQ(f.set.GetStringSlice("tag").value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.set.GetInt32("nope").error().message(), "flag accessed but not defined: nope");
  // A wrong type is an error of its own, apart from an unknown name; the string isn't converted.
  EXPECT_EQ(f.set.GetInt32("docs-dir").error().message(), "trying to get int32 value of flag of type string");
}

TEST(FlagSetTest, StringArrayKeepsEachValueWhole) {
  std::vector<std::string> groups;
  FlagSet set;
  set.StringArrayVar(&groups, "as-group", "", {"default"}, "groups");
  ASSERT_TRUE(set.Parse({"--as-group", "a,b", "--as-group=c"}));
  // The first value given replaces the default and later ones are appended, so "default" is gone.
  // Unlike a slice, an array doesn't split "a,b".
  EXPECT_EQ(groups, (std::vector<std::string>{"a,b", "c"}));
  // The printed form joins the items without quotes, so two items look like three here; read the
  // vector when the item borders matter.
  EXPECT_EQ(set.Lookup("as-group")->value->String(), "[a,b,c]");
  // The default's text is fixed at definition and isn't touched by parsing.
  EXPECT_EQ(set.Lookup("as-group")->default_value, "[default]");
}

TEST(FlagSetTest, NullTargetKeepsItsOwnValue) {
  FlagSet set;
  // With no variable to write to, the flag stores the value itself, and the getters below read it
  // from there.
  set.BoolVar(nullptr, "help", "h", false, "help for x");
  set.StringSliceVar(nullptr, "names", "n", {"a", "b"}, "names");
  EXPECT_EQ(set.Lookup("names")->default_value, "[a,b]");
  ASSERT_TRUE(set.Parse({"-h", "-n", "c"}));
  EXPECT_TRUE(set.GetBool("help").value());
  EXPECT_EQ(set.GetStringSlice("names").value(), std::vector<std::string>{"c"});  // replaces the default
}

TEST(FlagSetTest, AddFlagSharesTheFlagAndKeepsTheFirstOfAName) {
  std::int32_t level = 0;
  FlagSet parent;
  parent.Int32Var(&level, "verbose", "", 0, "level");
  FlagSet child;
  child.StringVar(nullptr, "verbose", "", "", "child's own");
  child.AddFlagSet(parent);
  // The child defined "verbose" first, so the parent's int32 flag of that name is skipped.
  EXPECT_EQ(child.Lookup("verbose")->value->Type(), "string");

  FlagSet merged;
  merged.AddFlagSet(parent);
  ASSERT_TRUE(merged.Parse({"--verbose", "4"}));
  // The merged set holds the same flag object as the parent, not a copy: parsing through one
  // writes the parent's variable and sets `changed` for both.
  EXPECT_EQ(level, 4);
  EXPECT_TRUE(parent.Lookup("verbose")->changed);
}

TEST(FlagUsagesTest, AlignsOneColumnAndShowsNonZeroDefaults) {
  FlagSet set;
  set.StringVar(nullptr, "docs-dir", "d", "docs/cli/commands", "destination for docs output");
  set.BoolVar(nullptr, "help", "h", false, "help for generate-docs");
  set.Int32Var(nullptr, "verbose", "", 0, "Sets the log level");
  set.Int32Var(nullptr, "retries", "", 3, "how often");
  set.StringSliceVar(nullptr, "tag", "t", {"a", "b,c"}, "tags");
  set.StringSliceVar(nullptr, "empty", "", {}, "nothing");
  set.BoolVar(nullptr, "secret", "", false, "not shown").hidden = true;
  // Deprecated flags are left out of the listing just like hidden ones, even with a default (true)
  // that would otherwise be shown.
  set.BoolVar(nullptr, "old", "", true, "not shown either").deprecated = "gone";
  set.StringVar(nullptr, "multi", "", "", "first line\nsecond line");
  // Rows are sorted by name, not by definition. The text column follows from the widest left part,
  // "  -d, --docs-dir string" with 23 characters, plus 3 blanks, so texts and continuation lines
  // start after 26. Defaults of false, 0, "" and the empty list aren't printed.
  EXPECT_EQ(set.FlagUsages(),
            "  -d, --docs-dir string   destination for docs output (default \"docs/cli/commands\")\n"
            "      --empty strings     nothing\n"
            "  -h, --help              help for generate-docs\n"
            "      --multi string      first line\n"
            "                          second line\n"
            "      --retries int32     how often (default 3)\n"
            "  -t, --tag strings       tags (default [a,\"b,c\"])\n"
            "      --verbose int32     Sets the log level\n");
  EXPECT_TRUE(set.HasAvailableFlags());

  FlagSet hidden_only;
  hidden_only.BoolVar(nullptr, "x", "", false, "x").hidden = true;
  // Hidden flags don't count as available, so a caller can leave out the heading of an options
  // section that would be empty.
  EXPECT_FALSE(hidden_only.HasAvailableFlags());
  EXPECT_EQ(hidden_only.FlagUsages(), "");
}

}  // namespace
}  // namespace orx::cli
