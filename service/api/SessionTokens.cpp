/*
 * Creates session tokens from libsodium's random bytes and computes the digest that stands for a
 * token; neither function keeps state.
 */
#include "service/api/SessionTokens.h"

#include <sodium.h>

namespace korvana::service {

std::string SessionTokens::Create() {
  unsigned char random[32];
  randombytes_buf(random, sizeof random);
  // 65 characters: two digits for each of 32 bytes, plus the terminating zero sodium_bin2hex
  // writes.
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  return std::string(hex, sizeof random * 2);
}

std::string SessionTokens::Digest(std::string_view token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace korvana::service
