// What the built-in commands load at start: they never use TLS or keys, and each library the
// dynamic loader maps costs them a noticeable part of their run.
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace orx::testing {
namespace {

TEST(VmStartupTest, BuiltInsLoadNeitherCryptoNorTheHttpClient) {
  for (std::vector<std::string> args : {std::vector<std::string>{"version"}, {"info"}, {"--help"}}) {
    // The loader lists every library it loads on standard error.
    std::vector<std::string> argv{testsupport::BinPath("vm")};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testsupport::RunProgram(
        testsupport::RunOptions(argv).ClearEnv().Env({{"PATH", "/usr/bin:/bin"}, {"LD_DEBUG", "libs"}}));
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_NE(r.err.find("libc.so"), std::string::npos) << args[0] << ": no loader trace\n" << r.err;
    for (const char* lib : {"libcrypto", "libssl", "libcurl"}) {
      EXPECT_EQ(r.err.find(lib), std::string::npos) << args[0] << " loads " << lib;
    }
  }
}

}  // namespace
}  // namespace orx::testing
