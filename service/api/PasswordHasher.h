#pragma once

// argon2id password hashes. The cost is stored inside each hash, so hashes made with either
// cost verify under both.

#include <string>
#include <string_view>

namespace korvana::service {

enum class PasswordCost {
  Interactive,  // libsodium's interactive limits: about 0.1 s and 64 MiB per hash
  Minimal,      // the smallest limits libsodium accepts: for tests, never for real members
};

class PasswordHasher {
 public:
  explicit PasswordHasher(PasswordCost cost);

  // Throws std::runtime_error when libsodium cannot get the memory.
  std::string Hash(std::string_view password) const;
  bool Verify(const std::string& hash, std::string_view password) const;
  // True when the hash was made with lower limits than this hasher's and should be replaced
  // at the next log-in; never true for a hasher of the minimal cost, so tests do not weaken
  // real hashes.
  bool IsWeaker(const std::string& hash) const;

 private:
  const PasswordCost cost_;
  unsigned long long opsLimit_;
  std::size_t memLimit_;
};

}  // namespace korvana::service
