#pragma once

// Chat messages waiting for their receivers.

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "service/Database.h"
#include "service/StoredRecords.h"

namespace korvana::service {

class ChatStore {
 public:
  explicit ChatStore(Database& database) : database_(database) {}

  void Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
            std::string_view content, std::time_t now);

  // The receiver's undelivered messages, oldest first, marked delivered in the same write
  // transaction: however many pollers of one member ask at once, each message is handed out
  // exactly once.
  std::vector<StoredMessage> TakeUndelivered(std::int64_t receiverId);

 private:
  bool HasUndelivered(std::int64_t receiverId);

  Database& database_;
};

}  // namespace korvana::service
