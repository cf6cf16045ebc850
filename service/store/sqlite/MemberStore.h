#pragma once

// Members, their sessions and when they were last seen.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "service/store/StoredRecords.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service {

class MemberStore {
 public:
  explicit MemberStore(Database& database) : database_(database) {}

  // The new member's id; nothing when the account exists already (letter case ignored).
  std::optional<std::int64_t> Create(const StoredMember& member);
  std::optional<StoredMember> FindByUsername(std::string_view username);
  std::optional<StoredMember> FindById(std::int64_t id);
  void SetChatEnabled(std::int64_t id, bool enabled);

  void SetPasswordHash(std::int64_t id, const std::string& oldHash, const std::string& newHash);

  void AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now);
  // Ends the sessions unused since before `unusedSince`, and the member's least recently used
  // ones beyond the newest `keep`.
  void PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince);
  // The member of a session used within the last idleSeconds; the use is remembered.
  std::optional<std::int64_t> MemberOfSession(std::string_view tokenDigest, std::time_t now,
                                              std::int64_t idleSeconds);

  void MarkSeen(std::int64_t id, std::time_t now);
  std::int64_t CountSeenSince(std::time_t since);

  std::int64_t Count();

 private:
  static constexpr std::int64_t kSessionUseGranularitySeconds = 60 * 60;

  Database& database_;
};

}  // namespace korvana::service
