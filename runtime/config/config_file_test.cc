// Locating and reading the client configuration file, through the package-level entry points.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "runtime/config/config.h"
#include "runtime/config/internal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/yaml_test_suite.h"

namespace orx::config {
namespace {

namespace fs = std::filesystem;

// Gives each test its own home directory with HOME pointing at it. The members are public because
// the table lambdas reach them through a ConfigFileTest&, and a derived test class may not use
// protected members that way.
class ConfigFileTest : public ::testing::Test {
 public:
  // A fresh home each time: a table test calls TearDown() and SetUp() between its cases.
  void SetUp() override {
    home_dir_ = std::make_unique<testsupport::TempDir>("orx-config-test");
    home_ = home_dir_->path();
    env_.Set("HOME", home_);
    // Unset, not set to empty: an empty ORX_CONFIG still counts as the chosen path and would make
    // every test read nothing.
    env_.Set("ORX_CONFIG", std::nullopt);
  }
  void TearDown() override { home_dir_.reset(); }

  // Must agree with the default LocalDirName, since ClientConfigPath builds the same path from
  // HOME when ORX_CONFIG is unset.
  std::string ConfigPath() const { return home_ + "/.config/orx/config.yaml"; }

  void WriteConfig(const std::string& text) {
    fs::create_directories(home_ + "/.config/orx");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test reads it. Opening it truncates the file, so a second call replaces the first text.
    // Binary mode keeps the bytes as given.
    std::ofstream(ConfigPath(), std::ios::binary) << text;
  }

  std::unique_ptr<testsupport::TempDir> home_dir_;
  std::string home_;
  testing::ScopedEnv env_;
};

constexpr const char* kOneKubernetesContext = R"(
contexts:
  - name: dev
    contextType: kubernetes
    clusterOpts: {path: /k/config, context: dev-admin}
currentContext:
  kubernetes: dev
)";

TEST_F(ConfigFileTest, LocatesTheFileUnderHomeUnlessOrxConfigNamesIt) {
  struct Case {
    // For home and orx_config, nullopt means the variable is unset, which differs from an empty
    // string. For local_dir_name it means the default is kept.
    std::optional<std::string> home, orx_config, local_dir_name;
    std::string want;
  };
  const Case cases[] = {
      {"/home/u", std::nullopt, std::nullopt, "/home/u/.config/orx/config.yaml"},
      {"/home/u//./x/../", std::nullopt, std::nullopt, "/home/u/.config/orx/config.yaml"},
      {"/home/u", std::nullopt, ".alt//orx/.", "/home/u/.alt/orx/config.yaml"},
      {"/home/u", "/etc/orx.yaml", std::nullopt, "/etc/orx.yaml"},
      {"/home/u", "rel/../cfg.yaml", std::nullopt, "rel/../cfg.yaml"},  // used as given
      {"/home/u", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    testing::ScopedEnv env;
    env.Set("HOME", c.home);
    env.Set("ORX_CONFIG", c.orx_config);
    std::string saved = LocalDirName;
    if (c.local_dir_name) LocalDirName = *c.local_dir_name;
    auto path = ClientConfigPath();
    // LocalDirName is a global, so it is restored before the assertion below, which would leave
    // the function on failure and let the changed name reach later tests.
    LocalDirName = saved;
    ASSERT_TRUE(path.has_value()) << path.error().message();
    EXPECT_EQ(*path, c.want);
  }
}

TEST_F(ConfigFileTest, HomeIsRequiredEvenWhenOrxConfigIsSet) {
  // An unset HOME and an empty one must fail alike. ORX_CONFIG holds a full path that needs no
  // home directory, which shows that the home check comes first.
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::ScopedEnv env;
    env.Set("HOME", home);
    env.Set("ORX_CONFIG", ConfigPath());
    EXPECT_EQ(LocalDir().error().message(), "could not locate local orx dir: $HOME is not defined");
    auto active = GetAllActiveContextsMap();
    ASSERT_FALSE(active.has_value());
    EXPECT_EQ(active.error().message(),
              "failed getting client config path: could not locate local orx dir: $HOME is not defined");
  }
}

TEST_F(ConfigFileTest, JoinPathCleansLikeAPathLibrary) {
  struct Case {
    std::string a, b, want;
  };
  // A second part with a leading slash is appended, not taken as a new root. Going up stops at
  // "/", but a relative path may climb out of its start: "a" with "../../b" gives "../b".
  const Case cases[] = {
      {"/home/u", ".config/orx", "/home/u/.config/orx"},
      {"/home/u/", "/x/", "/home/u/x"},
      {"/", "../..", "/"},
      {"a", "../../b", "../b"},
      {"a/./b", ".", "a/b"},
      {"a", "..", "."},
      {"", "x//y", "x/y"},
      {"/a", "", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST_F(ConfigFileTest, ReadsTheActiveContextFromTheFile) {
  WriteConfig(kOneKubernetesContext);
  auto active = GetAllActiveContextsMap();
  ASSERT_TRUE(active.has_value()) << active.error().message();
  // Asserted, not just expected, because at() below throws when the key is missing.
  ASSERT_EQ(active->size(), 1u);
  const auto& ctx = active->at("kubernetes");
  EXPECT_EQ(ctx->name, "dev");
  ASSERT_TRUE(ctx->cluster_opts.has_value());
  EXPECT_EQ(ctx->cluster_opts->context, "dev-admin");
}

TEST_F(ConfigFileTest, OrxConfigNamesTheFileToRead) {
  std::string other = home_ + "/elsewhere.yaml";
  std::ofstream(other) << kOneKubernetesContext;
  env_.Set("ORX_CONFIG", other);
  auto active = GetAllActiveContextsMap();
  ASSERT_TRUE(active.has_value()) << active.error().message();
  EXPECT_EQ(active->size(), 1u);
}

TEST_F(ConfigFileTest, NothingToReadGivesAnEmptyMapAndNoError) {
  struct Case {
    const char* name;
    // Each case prepares its own files through the fixture passed in, since the lambdas capture
    // nothing.
    std::function<void(ConfigFileTest&)> arrange;
  };
  // Three groups are mixed here: paths that yield no bytes, texts whose root is not a mapping, and
  // a valid mapping whose current context does not exist. All of them must end as an empty map
  // without an error.
  const Case cases[] = {
      {"no file", [](ConfigFileTest&) {}},
      {"zero bytes", [](ConfigFileTest& t) { t.WriteConfig(""); }},
      {"a directory", [](ConfigFileTest& t) { fs::create_directories(t.ConfigPath()); }},
      {"ORX_CONFIG empty", [](ConfigFileTest& t) { t.env_.Set("ORX_CONFIG", ""); }},
      {"a path through a file",
       [](ConfigFileTest& t) {
         // The configuration is valid, but ORX_CONFIG then treats that regular file as a
         // directory. Opening the path fails, and the valid text must not be picked up instead.
         t.WriteConfig(kOneKubernetesContext);
         t.env_.Set("ORX_CONFIG", t.ConfigPath() + "/config.yaml");
       }},
      {"only comments and blanks", [](ConfigFileTest& t) { t.WriteConfig("# nothing here\n\n   \n"); }},
      {"a scalar root", [](ConfigFileTest& t) { t.WriteConfig("just some text\n"); }},
      {"a null root", [](ConfigFileTest& t) { t.WriteConfig("~\n"); }},
      {"a FIFO without a writer",
       [](ConfigFileTest& t) {
         fs::create_directories(t.home_ + "/.config/orx");
         // If opening the FIFO waited for a writer, this case would hang instead of failing. The
         // assertion leaves only the lambda, so the loop goes on after it.
         ASSERT_EQ(::mkfifo(t.ConfigPath().c_str(), 0600), 0);
       }},
      {"a current context naming no context",
       [](ConfigFileTest& t) { t.WriteConfig("currentContext: {kubernetes: gone}\n"); }},
  };
  for (const auto& c : cases) {
    // Without a new home, what one case leaves behind would disturb the next: the directory made
    // at the configuration path could not be opened for writing, and an ORX_CONFIG set earlier
    // would still apply.
    TearDown();
    SetUp();
    c.arrange(*this);
    auto active = GetAllActiveContextsMap();
    ASSERT_TRUE(active.has_value()) << c.name << ": " << active.error().message();
    EXPECT_TRUE(active->empty()) << c.name;
  }
}

TEST_F(ConfigFileTest, AnUnreadableFileReadsAsEmpty) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files regardless of their mode";
  WriteConfig(kOneKubernetesContext);
  // The text would give one active context if it were read, so the empty map below shows that it
  // was not.
  ASSERT_EQ(::chmod(ConfigPath().c_str(), 0), 0);
  auto active = GetAllActiveContextsMap();
  ASSERT_TRUE(active.has_value()) << active.error().message();
  EXPECT_TRUE(active->empty());
}

TEST_F(ConfigFileTest, OnlyTheFirstDocumentIsRead) {
  // The second document would switch the context to "other", and the third uses an alias that is
  // never defined. Neither matters, because only the first document becomes the configuration.
  WriteConfig(std::string(kOneKubernetesContext) + "---\ncurrentContext: {kubernetes: other}\n---\n[a, *undefined]\n");
  auto active = GetAllActiveContextsMap();
  ASSERT_TRUE(active.has_value()) << active.error().message();
  EXPECT_EQ(active->at("kubernetes")->name, "dev");
  // The later documents are not read, but the text as a whole must still be YAML: a broken
  // stream is no configuration whatever its first document says.
  WriteConfig(std::string(kOneKubernetesContext) + "---\n[unclosed\n");
  active = GetAllActiveContextsMap();
  ASSERT_FALSE(active.has_value());
  EXPECT_TRUE(active.error().message().starts_with("failed to construct struct from config data: line 10, column 1: "))
      << active.error().message();
}

TEST_F(ConfigFileTest, EveryInvalidTextOfTheYamlTestSuiteIsUnreadable) {
  std::string error;
  auto suite = testsupport::LoadYamlTestSuite(&error);
  ASSERT_TRUE(error.empty()) << error;
  int invalid = 0;
  for (const auto& c : suite) {
    // Only the texts marked as failing are used; valid ones may or may not convert to a
    // configuration, which is not the question here.
    if (!c.fail) continue;
    ++invalid;
    WriteConfig(c.yaml);
    auto active = GetAllActiveContextsMap();
    ASSERT_FALSE(active.has_value()) << c.id << " (" << c.name << ") was read";
    // The prefix with "line " shows that the parser refused the text, not the later conversion to
    // a record.
    EXPECT_TRUE(active.error().message().starts_with("failed to construct struct from config data: line "))
        << c.id << ": " << active.error().message();
  }
  // Pins the number of invalid texts, so a suite that loads empty or incomplete cannot let the
  // loop pass without testing anything.
  EXPECT_EQ(invalid, 94);
}

TEST_F(ConfigFileTest, FailuresCarryTheirContextMessages) {
  struct Case {
    // The prefix tells which stage failed: "construct struct" for text that does not parse,
    // "convert node" for YAML that does not fit the record. The detail is searched for anywhere in
    // the message.
    std::string text, want_prefix, want_detail;
  };
  // Columns count from 1. In "contexts: a-scalar" the value follows ten characters and so starts
  // at column 11; in the last two texts the bad byte follows "a: " and is at column 4.
  const Case cases[] = {
      {"contexts: [\n", "failed to construct struct from config data: ", "line "},
      {"contexts: a-scalar\n",
       "failed to convert node to ClientConfig: ", "line 1, column 11: contexts: expected a sequence, found a scalar"},
      {"currentContext: {kubernetes: a}\ncurrentContext: {kubernetes: b}\n", "failed to convert node to ClientConfig: ",
       "line 2, column 1: mapping key \"currentContext\" already defined at line 1"},
      {std::string("a: \x01\n"), "failed to construct struct from config data: ",
       "line 1, column 4: the text holds the control character U+0001"},
      {std::string("a: \xff\xfe\n"), "failed to construct struct from config data: ",
       "line 1, column 4: the text holds a byte that is not UTF-8 (0xFF)"},
  };
  for (const auto& c : cases) {
    WriteConfig(c.text);
    auto active = GetAllActiveContextsMap();
    ASSERT_FALSE(active.has_value()) << c.text;
    EXPECT_EQ(active.error().message().substr(0, c.want_prefix.size()), c.want_prefix) << active.error().message();
    EXPECT_NE(active.error().message().find(c.want_detail), std::string::npos) << active.error().message();
  }
}

TEST_F(ConfigFileTest, AFileBeyondTheSizeLimitIsAnErrorNotAnEmptyConfiguration) {
  // The text is one comment, three bytes over the limit with its "# " and newline. If the size
  // were ignored or the file cut short, it would read as an empty configuration.
  WriteConfig("# " + std::string(yaml::Limits{}.max_bytes, 'x') + "\n");
  auto active = GetAllActiveContextsMap();
  ASSERT_FALSE(active.has_value());
  EXPECT_NE(active.error().message().find("is larger than the limit of"), std::string::npos)
      << active.error().message();
}

TEST_F(ConfigFileTest, AnEndlessDeviceStopsAtTheSizeLimit) {
  // The device never reaches an end of file, so the read finishes only because it is bounded.
  env_.Set("ORX_CONFIG", "/dev/zero");
  auto active = GetAllActiveContextsMap();
  ASSERT_FALSE(active.has_value());
  EXPECT_NE(active.error().message().find("is larger than the limit of"), std::string::npos);
}

// Built directly, it is what the empty record gives through its YAML form.
TEST_F(ConfigFileTest, TheEmptyConfigurationDocumentIsTheEmptyRecordsDocument) {
  auto encoded = convertObjectToNode(types::ClientConfig{});
  ASSERT_TRUE(encoded.has_value()) << encoded.error().message();
  auto document = newClientConfigNode();
  ASSERT_NE(document.root, nullptr);
  EXPECT_EQ(document.root->kind, yaml::Node::Kind::kMapping);
  EXPECT_EQ(document.root->kind, encoded->root->kind);
  EXPECT_EQ(document.root->tag, encoded->root->tag);
  EXPECT_EQ(document.root->children, encoded->root->children);
  EXPECT_NE(document.root, newClientConfigNode().root) << "each one is fresh, for its caller to fill";
}

TEST_F(ConfigFileTest, PreparingKeepsTheRootsKeysAndRejectsSequences) {
  auto mapping = yaml::Parse("currentContext: {kubernetes: a}\nextra: 1\n");
  ASSERT_TRUE(mapping.has_value());
  // The root is replaced but its entries are carried over, "extra" included, so preparing the
  // document loses no keys.
  auto prepared = prepareClientConfigNode(*mapping);
  EXPECT_NE(prepared.root, mapping->root);  // a fresh root
  EXPECT_EQ(prepared.root->children, mapping->root->children);

  // A sequence's items would otherwise pair up into keys and values.
  auto sequence = yaml::Parse("- currentContext\n- {kubernetes: a}\n- odd\n");
  ASSERT_TRUE(sequence.has_value());
  // A sequence passes through the preparation unchanged, which lets the decoder report the wrong
  // root with its position. Replacing it with an empty mapping would hide the mistake.
  auto converted = getAllActiveContextsMap(prepareClientConfigNode(*sequence));
  ASSERT_FALSE(converted.has_value());
  EXPECT_EQ(converted.error().message(),
            "failed to convert node to ClientConfig: line 1, column 1: the document's root is a sequence; expected "
            "a mapping");
}

}  // namespace
}  // namespace orx::config
