/*
 * Declares the chat storage of one SQLite connection, which it borrows and which must outlive it.
 */
#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class ChatStore final : public service::ChatStore {
 public:
  explicit ChatStore(Database& database) : database_(database) {}

  void Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
            std::string_view content, std::time_t now) override;
  std::vector<StoredMessage> Undelivered(std::int64_t receiverId, int most) override;
  void MarkDelivered(std::int64_t receiverId, std::int64_t lastId) override;
  int DeleteDelivered(std::time_t sentBefore, int most) override;
  // One process writes the file, so no other competes to deliver its messages: a claim is granted
  // whatever its arguments, keeps no state, and leaves nothing for ReleaseDelivery to undo.
  bool SharesDelivery() const override { return false; }
  bool ClaimDelivery(std::int64_t, std::time_t, std::time_t) override { return true; }
  void ReleaseDelivery(std::int64_t) override {}

 private:
  bool HasUndelivered(std::int64_t receiverId);

  Database& database_;
};

}  // namespace korvana::service::sqlite
