// The floor of web-console: one RSA-2048 key pair and its public PEM, made as the plugin makes
// them, on a worker thread. Prints the same key line as the program's timing trace, so that the
// benchmark can take the key's time out of both.
#include <cstdio>

#include "platform/crypto/background_rsa_key.h"
#include "platform/crypto/public_key_pem.h"

int main() {
  orx::crypto::BackgroundRsaKey pending(2048);
  auto key = pending.Take();
  if (!key) return 1;
  auto pub = key->Public();
  if (!pub) return 1;
  auto pem = orx::crypto::EncodePublicKeyPem(*pub);
  if (!pem) return 1;
  std::printf("%s\n", orx::crypto::KeyTimeLine(pending.generation_time()).c_str());
  return 0;
}
