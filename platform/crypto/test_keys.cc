/*
 * Generates each key on the first call of its accessor and returns the same object from then on,
 * ending the process if generation fails.
 */
#include "platform/crypto/test_keys.h"

#include <cstdio>
#include <cstdlib>

namespace orx::crypto::testing {
namespace {

PrivateKey MakeOrDie(int bits) {
  auto key = GenerateRsaKey(bits);
  if (!key) {
    std::fprintf(stderr, "key generation failed: %s\n", key.error().message().c_str());
    std::abort();
  }
  return std::move(*key);
}

}  // namespace

const PrivateKey& Key2048() {
  static const PrivateKey key = MakeOrDie(2048);
  return key;
}
const PrivateKey& OtherKey2048() {
  // A separate static, so this key differs from Key2048 and can stand for the wrong key.
  static const PrivateKey key = MakeOrDie(2048);
  return key;
}
const PrivateKey& Key1024() {
  static const PrivateKey key = MakeOrDie(1024);
  return key;
}

}  // namespace orx::crypto::testing
