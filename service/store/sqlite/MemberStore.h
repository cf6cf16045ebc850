/*
 * Declares account and session storage over one borrowed SQLite connection, which must outlive the
 * store and is used by one thread only.
 */
#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"
#include "service/store/sqlite/Statement.h"

namespace korvana::service::sqlite {

class MemberStore final : public service::MemberStore {
 public:
  explicit MemberStore(Database& database) : database_(database) {}

  // Returns the new id, or nothing when the username is taken.
  std::optional<std::int64_t> Create(const StoredMember& member) override;
  std::optional<StoredMember> FindByUsername(std::string_view username) override;
  std::optional<StoredMember> FindById(std::int64_t id) override;
  void SetChatEnabled(std::int64_t id, bool enabled) override;
  void SetPasswordHash(std::int64_t id, const std::string& oldHash,
                       const std::string& newHash) override;
  void AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) override;
  // Ends sessions of all members last used before unusedSince, then trims memberId's own to keep.
  void PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince) override;
  // Not a pure read: it may update last_used, and then it can wait for the write lock like other
  // writers.
  std::optional<std::int64_t> MemberOfSession(std::string_view tokenDigest, std::time_t now,
                                              std::int64_t idleSeconds) override;
  void MarkSeen(std::int64_t id, std::time_t now) override;
  std::int64_t CountSeenSince(std::time_t since) override;
  std::int64_t Count() override;

 private:
  // Steps through a deletion returning token digests and tells the sessions it ended.
  void TellEnded(Statement& deletion);

  Database& database_;
};

}  // namespace korvana::service::sqlite
