// What the program loads at start: the built-in commands never use TLS or keys, and each library
// the dynamic loader maps costs them a noticeable part of their run. The libraries it opens later
// instead, when one of them lacks what the program calls, end the run with the library and the
// function named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/dev_cluster.h"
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

TEST(VmStartupTest, ALibraryOpenedLaterThatLacksAFunctionEndsTheRunNamingBoth) {
  testsupport::DevCluster cluster(testsupport::DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  struct Case {
    std::string library;
    std::string stand_in_dir;
    std::string first_function;  // the first the program binds
    int exit_code;               // libcurl's failure is an ordinary error; libcrypto's comes from inside a call
  };
  const std::string dir = ORX_STAND_IN_LIBRARIES;
  for (const Case& c : {Case{"libcurl.so.4", dir + "/libcurl", "curl_global_init", 1},
                        Case{"libcrypto.so.3", dir + "/libcrypto", "BIO_free_all", 127}}) {
    auto r = testsupport::RunProgram(testsupport::RunOptions({testsupport::BinPath("vm"), "web-console", "web-1"})
                                         .Env(cluster.ClientEnv())
                                         .SetEnv("LD_LIBRARY_PATH", c.stand_in_dir));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.library << "\n" << r.err;
    EXPECT_THAT(r.err,
                ::testing::HasSubstr("Error: cannot load " + c.library + ": it lacks " + c.first_function + "\n"))
        << c.library;
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("WebConsole URL"))) << c.library;
  }
}

// A libcurl that does not take a setting the connection's safety rests on (here the restriction to
// HTTP and HTTPS) fails the request: the program does not go on without it.
TEST(VmStartupTest, ALibcurlThatRefusesASafetySettingFailsTheRequest) {
  testsupport::DevCluster cluster(testsupport::DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto r = testsupport::RunProgram(
      testsupport::RunOptions({testsupport::BinPath("vm"), "web-console", "web-1"})
          .Env(cluster.ClientEnv())
          .SetEnv("LD_LIBRARY_PATH", std::string(ORX_STAND_IN_LIBRARIES) + "/libcurl-refusing"));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, ::testing::HasSubstr("libcurl refused a setting the connection needs: "
                                          "An unknown option was passed in to libcurl"))
      << r.err;
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("WebConsole URL")));
  EXPECT_EQ(cluster.RequestLog().size(), 0u);
}

}  // namespace
}  // namespace orx::testing
