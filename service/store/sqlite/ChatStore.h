#pragma once

// Chat messages waiting for their receivers.

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "service/store/StoredRecords.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service {

class ChatStore {
 public:
  explicit ChatStore(Database& database) : database_(database) {}

  void Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
            std::string_view content, std::time_t now);

  // The receiver's oldest undelivered messages, oldest first, at most `most` of them. They stay
  // undelivered until MarkDelivered.
  std::vector<StoredMessage> Undelivered(std::int64_t receiverId, int most);
  // Marks the receiver's messages up to this id delivered. Ids grow with every message sent, so
  // a message that arrived after Undelivered stays undelivered.
  void MarkDelivered(std::int64_t receiverId, std::int64_t lastId);
  // Deletes delivered messages sent before `sentBefore`, at most `most`; how many it deleted.
  int DeleteDelivered(std::time_t sentBefore, int most);

 private:
  bool HasUndelivered(std::int64_t receiverId);

  Database& database_;
};

}  // namespace korvana::service
