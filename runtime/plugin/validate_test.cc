/*
 * These tests pin down which descriptors are accepted and the exact wording when one is refused.
 * Tables drive the version grammar and the fault messages, each row holding an input and its
 * expected result. The remaining tests check that NewPlugin puts its own context before the
 * validation error, and that the default hook is added only where none is set.
 */
#include "runtime/plugin/validate.h"

#include <gtest/gtest.h>

#include "runtime/plugin/plugin.h"
#include "runtime/plugin/test_descriptor.h"

namespace orx::plugin {
namespace {

// Every other field keeps its default, so the name alone decides: "builder" passes, while "vm"
// collects four faults.
PluginDescriptor Named(const char* name) {
  PluginDescriptor d;
  d.Name = name;
  return d;
}

PluginDescriptor Valid() { return testing::VmLikeDescriptor(); }

// Leading zeros matter by position: "v1.2.3-01" fails because a numeric pre-release identifier may
// not have one, "-alpha.0a" passes because 0a is not all digits, and "+001" passes because build
// identifiers are not held to that rule. A suffix needs all three numbers, so "v1.2+b" fails.
// "dev" is no version to this function; ValidatePlugin makes the exception for it.
TEST(SemanticVersionTest, AcceptsAndRejects) {
  const struct {
    const char* version;
    bool valid;
  } cases[] = {
      {"v1", true},
      {"v1.2", true},
      {"v1.2.3", true},
      {"v0.0.0", true},
      {"v10.20.30", true},
      {"v1.2.3-rc.1+b.001", true},
      {"v1.2.3-0", true},
      {"v1.2.3-x-y.z", true},
      {"v1.2.3+001", true},
      {"v1.2.3-alpha.0a", true},
      {"", false},
      {"v", false},
      {"1.2.3", false},
      {"v1.2-rc1", false},
      {"v1-rc1", false},
      {"v01.2.3", false},
      {"v1.02.3", false},
      {"v1.2.03", false},
      {"v1.2.3-", false},
      {"v1.2.3-01", false},
      {"v1.2.3+", false},
      {"v1.2.3-a..b", false},
      {"v1.2.3+b..c", false},
      {"v1.2.3.4", false},
      {"v1.", false},
      {"v1.2.3-rc_1", false},
      {"V1.2.3", false},
      {"v1.2.3 ", false},
      {"v1.2+b", false},
      {"dev", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSemanticVersion(c.version), c.valid) << c.version;
  }
}

// Faults are collected rather than stopping at the first, so the whole joined text is compared. An
// empty version yields two of them, as it is both empty and not a semantic version.
TEST(ValidatePluginTest, MessagesInOrder) {
  const struct {
    const char* name;
    PluginDescriptor descriptor;
    const char* message;  // empty: valid
  } cases[] = {
      {"complete", Valid(), ""},
      {"builder needs nothing else", Named("builder"), ""},
      {"dev version",
       [] {
         // The lambda is called on the spot, because the table's initializer needs a single
         // expression for an altered descriptor.
         auto d = Valid();
         d.Version = "dev";
         return d;
       }(),
       ""},
      {"version without v",
       [] {
         auto d = Valid();
         d.Version = "1.0.0";
         return d;
       }(),
       "plugin \"vm\": version \"1.0.0\" is not a valid semantic version"},
      {"only a name", Named("vm"),
       "plugin \"vm\": version cannot be empty; plugin \"vm\": version \"\" is not a valid "
       "semantic version; plugin \"vm\": description cannot be empty; plugin \"vm\": group "
       "cannot be empty"},
      {"nothing at all", PluginDescriptor{},
       "plugin name cannot be empty; plugin \"\": version cannot be empty; plugin \"\": version "
       "\"\" is not a valid semantic version; plugin \"\": description cannot be empty; plugin "
       "\"\": group cannot be empty"},
      {"quotes and controls escaped",
       [] {
         auto d = Valid();
         d.Name = "a\"b\\c\n";
         d.Version = "x\ty";
         return d;
       }(),
       "plugin \"a\\\"b\\\\c\\n\": version \"x\\ty\" is not a valid semantic version"},
  };
  for (const auto& c : cases) {
    auto result = ValidatePlugin(c.descriptor);
    // Converted to a string first, since comparing two char pointers would compare addresses and
    // not text.
    if (std::string(c.message).empty()) {
      // The streamed part is evaluated only when the expectation fails, so error() is not called
      // on a successful result.
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().message(), c.message) << c.name;
    }
  }
}

// The descriptor has one fault, which leaves the prefix followed by exactly one message without a
// "; " separator.
TEST(NewPluginTest, RejectsInvalidDescriptorWithContext) {
  PluginDescriptor d = Valid();
  d.Version = "1.0.0";
  auto p = NewPlugin(d);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().message(),
            "invalid PluginDescriptor specified: plugin \"vm\": version \"1.0.0\" is not a valid "
            "semantic version");
}

TEST(ApplyDefaultConfigTest, GivesAHookThatSucceedsAndKeepsOne) {
  PluginDescriptor d;
  ApplyDefaultConfig(d);
  ASSERT_TRUE(d.PostInstallHook);
  EXPECT_TRUE(d.PostInstallHook().has_value());

  int calls = 0;
  d.PostInstallHook = [&calls] {
    ++calls;
    return errors::Status(errors::Fail("hook failed"));
  };
  // The second call finds a hook and must leave it alone: running it still fails with its own
  // message and raises the counter to 1.
  ApplyDefaultConfig(d);
  EXPECT_EQ(d.PostInstallHook().error().message(), "hook failed");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orx::plugin
