/*
 * Initialises libcrypto with its configuration file and ignores the call's result.
 */
#include "platform/crypto/openssl_setup.h"

#include <openssl/crypto.h>

namespace orx::crypto {

void SetUpOpenSsl() { (void)OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr); }

}  // namespace orx::crypto
