#pragma once

// Rows as the stores hand them out; times are seconds since the epoch.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace korvana::service {

struct StoredMember {
  std::int64_t id = 0;
  std::string username;
  std::string passwordHash;
  std::string qq;
  std::string shopUrl;
  bool chatEnabled = true;
};

struct StoredTask {
  std::int64_t id = 0;
  std::time_t createdAt = 0;
  std::string note;
  std::string price;
  std::int64_t ownerId = 0;
  std::string ownerUsername;
  std::string ownerQq;
  bool ownerChatEnabled = true;
};

// A task of the hall while it is being read: the texts are the database's own bytes, valid only
// during the visit of that task.
struct ListedTask {
  std::int64_t id = 0;
  std::time_t createdAt = 0;
  std::string_view note;
  std::string_view price;
  std::int64_t ownerId = 0;
  std::string_view ownerUsername;
  std::string_view ownerQq;
  bool ownerChatEnabled = true;
};

struct StoredTaskItem {
  std::int64_t id = 0;
  std::string note;
  int status = 0;
  std::string price;
  std::time_t createdAt = 0;
  std::int64_t taskId = 0;
  std::int64_t taskOwnerId = 0;
  std::string taskOwnerUsername;
};

struct StoredMessage {
  std::int64_t id = 0;
  std::string content;
  std::int64_t senderId = 0;
  std::string senderUsername;
  std::int64_t taskId = 0;
  std::time_t createdAt = 0;
};

}  // namespace korvana::service
