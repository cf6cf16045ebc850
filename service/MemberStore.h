#pragma once

// Members, their sessions and when they were last seen.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "service/Database.h"
#include "service/StoredRecords.h"

namespace korvana::service {

class MemberStore {
 public:
  explicit MemberStore(Database& database) : database_(database) {}

  // The new member's id; nothing when the account exists already (letter case ignored).
  std::optional<std::int64_t> Create(const StoredMember& member);
  std::optional<StoredMember> FindByUsername(std::string_view username);
  std::optional<StoredMember> FindById(std::int64_t id);
  void SetChatEnabled(std::int64_t id, bool enabled);

  void AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now);
  std::optional<std::int64_t> MemberOfSession(std::string_view tokenDigest);

  void MarkSeen(std::int64_t id, std::time_t now);
  std::int64_t CountSeenSince(std::time_t since);

  std::int64_t Count();

 private:
  Database& database_;
};

}  // namespace korvana::service
