// The key worker against another thread's library loading. This binary gets libcrypto the way the
// program does, through the forwarding functions that load it on demand, and another thread holds
// the dynamic loader's lock while the key is made, as the main thread does while it loads libcurl.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/crypto/background_rsa_key.h"
#include "platform/crypto/openssl_setup.h"
#include "platform/speedups/two_prime_rsa_key.h"

namespace orx::speedups {
namespace {

bool LibcryptoLoaded() { return dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

TEST(LoaderLockTest, TheKeyWorkerNeverWaitsForAnotherThreadsLibraryLoading) {
  ASSERT_FALSE(LibcryptoLoaded()) << "libcrypto is linked in: the forwarding functions are not what is tested";
  // As the program: OpenSSL is set up on the main thread first (BackgroundRsaKey does it too, to
  // no effect once done), and only then does a thread load a library.
  crypto::SetUpOpenSsl();
  ASSERT_TRUE(LibcryptoLoaded());

  int release[2], held[2];
  ASSERT_EQ(pipe(release), 0);
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(setenv("ORX_TEST_LOADER_HOLD", (std::to_string(release[0]) + "," + std::to_string(held[1])).c_str(), 1), 0);
  std::thread loader([] {
    if (void* library = dlopen(ORX_LOADER_LOCK_HOLDER, RTLD_NOW | RTLD_LOCAL)) dlclose(library);
  });
  pollfd p{held[0], POLLIN, 0};
  bool holding = poll(&p, 1, 60'000) == 1;
  char c = 0;
  holding = holding && read(held[0], &c, 1) == 1;

  // The dynamic loader's lock is held from here until the release below. A function looked up on
  // its first call would wait for it, and the key with it, until then; 120 s only keeps such a
  // fault from hanging the test.
  auto key = std::async(std::launch::async, [] {
    crypto::BackgroundRsaKey pending(2048, GenerateRsaKeyOnTwoThreads);
    auto made = pending.Take();
    return made.has_value() && made->Bits() == 2048;
  });
  bool made_while_held = holding && key.wait_for(std::chrono::seconds(120)) == std::future_status::ready;

  ASSERT_EQ(write(release[1], "r", 1), 1);
  loader.join();
  for (int fd : {release[0], release[1], held[0], held[1]}) close(fd);
  ASSERT_TRUE(holding) << "the holder library did not take the loader's lock";
  EXPECT_TRUE(made_while_held) << "the key worker waited for the dynamic loader's lock";
  EXPECT_TRUE(key.get());
}

}  // namespace
}  // namespace orx::speedups
