#pragma once

// The service's answers as plain values: one member per field the client reads. A field missing
// from the answer is empty.

#include <optional>
#include <string>

namespace korvana {

// Id, View_CreateTime, Note, Price, View_OwnerUsername, View_UserId, OwnerQQ
struct TaskRecord {
  std::u16string id, createTime, note, price, ownerUsername, userId, ownerQq;

  friend bool operator==(const TaskRecord&, const TaskRecord&) = default;
};

// Id, Note, Status, Price, View_CreateTime, View_TaskOwnerUsername, View_TaskId, View_TaskOwnerId
struct TaskItemRecord {
  std::u16string id, note, status, price, createTime, taskOwnerUsername, taskId, taskOwnerId;

  friend bool operator==(const TaskItemRecord&, const TaskItemRecord&) = default;
};

// Username, QQAccount, ShopUrl
struct MemberRecord {
  std::u16string username, qqAccount, shopUrl;

  friend bool operator==(const MemberRecord&, const MemberRecord&) = default;
};

// The own profile as the personal centre shows it: Username, QQAccount and ShopUrl where the
// answer holds them (a field it lacks leaves what the page showed), and whether the root has any
// child node at all (the balance shows "0" only then).
struct ProfileAnswer {
  std::optional<std::u16string> username, qqAccount, shopUrl;
  bool anyChild = false;

  friend bool operator==(const ProfileAnswer&, const ProfileAnswer&) = default;
};

// View_Token (kept as bytes: it goes back into URLs unchanged), Id
struct LoginAnswer {
  std::string token;
  std::u16string id;

  friend bool operator==(const LoginAnswer&, const LoginAnswer&) = default;
};

// Content, View_SenderId, View_SenderUsername, View_TaskId, View_CreateTime
struct ChatMessageRecord {
  std::u16string content, senderId, senderUsername, taskId, createTime;

  friend bool operator==(const ChatMessageRecord&, const ChatMessageRecord&) = default;
};

}  // namespace korvana
