// The floor of web-console: one RSA-2048 key pair and its public PEM, as the plugin makes them.
#include <cstdio>

#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/rsa_key.h"

int main() {
  auto key = orx::crypto::GenerateRsaKey(2048);
  if (!key) return 1;
  auto pub = key->Public();
  if (!pub) return 1;
  auto pem = orx::crypto::EncodePublicKeyPem(*pub);
  return pem ? 0 : 1;
}
