// RSA keys shared by the crypto tests: generating them is the slow part, so each is made once.
#pragma once

#include "platform/crypto/rsa_key.h"

namespace orx::crypto::testing {

const PrivateKey& Key2048();
const PrivateKey& OtherKey2048();
const PrivateKey& Key1024();

}  // namespace orx::crypto::testing
