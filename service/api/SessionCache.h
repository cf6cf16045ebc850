#pragma once

// The sessions this process checked lately, so that the session of a poll is checked without
// asking the database: token digest -> member, each for a while after the database confirmed it.
//
// A session that ends is dropped when the store tells it: at once for a session this process
// ended (before the request that ended it is answered), as soon as the notice arrives for one
// that another process ended. What the database confirmed is remembered only if nothing ended
// and hearing did not stop since the look-up started, so a confirmation read just before a
// session ended never brings it back. While the store's events do not reach this process, the
// cache is empty and remembers nothing.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvana::service {

class SessionCache {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 18;

  explicit SessionCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The member of a session remembered and not expired at `now`.
  std::optional<std::int64_t> Find(const std::string& tokenDigest, std::time_t now) const;
  // Taken before the database is asked; Remember refuses once anything ended since.
  std::uint64_t Generation() const;
  // The database confirmed the session at a moment after `generation` was taken; it may be
  // used without asking again until `until`.
  void Remember(const std::string& tokenDigest, std::int64_t member, std::time_t until,
                std::uint64_t generation);
  void Forget(std::string_view tokenDigest);
  void Hearing(bool hearing);

 private:
  struct Entry {
    std::int64_t member;
    std::time_t until;
  };
  // Digests are uniformly random bytes: any eight of them make a hash.
  struct DigestHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view digest) const;
  };

  const std::size_t capacity_;
  mutable std::shared_mutex lock_;
  std::unordered_map<std::string, Entry, DigestHash, std::equal_to<>> entries_;
  std::uint64_t generation_ = 0;
  bool hearing_ = false;
};

}  // namespace korvana::service
