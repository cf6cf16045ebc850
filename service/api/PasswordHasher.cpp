/*
 * Wraps libsodium's password hashing, with both limits fixed at construction from the cost. Hash
 * and IsWeaker use these limits, while Verify takes them from the hash string itself.
 */
#include "service/api/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

namespace korvana::service {

PasswordHasher::PasswordHasher(PasswordCost cost)
    : cost_(cost),
      opsLimit_(cost == PasswordCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                  : crypto_pwhash_OPSLIMIT_MIN),
      memLimit_(cost == PasswordCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                                  : crypto_pwhash_MEMLIMIT_MIN) {
  // A repeated call returns 1, not an error, so several hashers can exist in one process.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

std::string PasswordHasher::Hash(std::string_view password) const {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), opsLimit_, memLimit_) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  // The buffer holds a zero-terminated string with the random salt inside, so hashing one password
  // twice gives different strings.
  return hash;
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password) const {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::IsWeaker(const std::string& hash) const {
  if (cost_ == PasswordCost::Minimal) return false;
  return crypto_pwhash_str_needs_rehash(hash.c_str(), opsLimit_, memLimit_) != 0;
}

}  // namespace korvana::service
