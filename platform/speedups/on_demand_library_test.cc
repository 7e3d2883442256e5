#include "platform/speedups/on_demand_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orx::speedups {
namespace {

TEST(OnDemandLibraryTest, BindsEveryFunctionInTheOrderNamed) {
  const char* const names[] = {"strlen", "abs"};
  OnDemandLibrary libc("libc.so.6", names);
  ASSERT_TRUE(libc.status().has_value()) << libc.status().error().message();
  EXPECT_EQ(libc.Bound<std::size_t (*)(const char*)>(0)("four"), 4u);
  EXPECT_EQ(libc.Bound<int (*)(int)>(1)(-7), 7);
}

struct Failure {
  const char* soname;
  std::vector<const char*> names;
  std::string message_start;
};

const Failure kFailures[] = {
    // The loader's own reason follows, and names the file it could not open.
    {"liborx-absent.so.9", {"strlen"}, "cannot load liborx-absent.so.9: liborx-absent.so.9: "},
    // All or nothing: one function missing leaves none bound, whatever its place.
    {"libc.so.6", {"strlen", "orx_absent_function", "abs"}, "cannot load libc.so.6: it lacks orx_absent_function"},
};

TEST(OnDemandLibraryTest, TheStatusNamesTheLibraryAndWhatIsMissing) {
  for (const Failure& c : kFailures) {
    OnDemandLibrary library(c.soname, c.names);
    ASSERT_FALSE(library.status().has_value()) << c.soname;
    EXPECT_TRUE(library.status().error().message().starts_with(c.message_start)) << library.status().error().message();
  }
}

TEST(OnDemandLibraryTest, AForwarderEndsTheProgramWithTheSameMessage) {
  for (const Failure& c : kFailures) {
    OnDemandLibrary library(c.soname, c.names);
    // As the loader ends a program whose library is missing at start: status 127.
    EXPECT_EXIT((void)library.Function(0), ::testing::ExitedWithCode(127), "^Error: " + c.message_start) << c.soname;
  }
}

}  // namespace
}  // namespace orx::speedups
