/*
 * Ties element names in the service's answers to members of the record structs, as compile-time
 * tables of name and pointer-to-member pairs, one table for each record type. A single template
 * loop over a table can fill any of these records, so reading a further field takes a member in
 * the record and a row here.
 */
#pragma once

// The fields the client reads from each kind of record: the element name in the answer and the
// member it fills.

#include <string>
#include <string_view>

#include "net/Records.h"

namespace korvana {

template <class Record>
struct Field {
  // Points into a string literal in the tables, so it stays valid for the whole run.
  std::string_view name;
  // Applied as record.*member; only std::u16string members fit, so prices and statuses are kept as
  // text too.
  std::u16string Record::*member;
};

inline constexpr Field<TaskRecord> kTaskFields[] = {
    {"Id", &TaskRecord::id},
    {"View_CreateTime", &TaskRecord::createTime},
    {"Note", &TaskRecord::note},
    {"Price", &TaskRecord::price},
    {"View_OwnerUsername", &TaskRecord::ownerUsername},
    {"View_UserId", &TaskRecord::userId},
    {"OwnerQQ", &TaskRecord::ownerQq},
};

inline constexpr Field<TaskItemRecord> kTaskItemFields[] = {
    {"Id", &TaskItemRecord::id},
    {"Note", &TaskItemRecord::note},
    {"Status", &TaskItemRecord::status},
    {"Price", &TaskItemRecord::price},
    {"View_CreateTime", &TaskItemRecord::createTime},
    {"View_TaskOwnerUsername", &TaskItemRecord::taskOwnerUsername},
    {"View_TaskId", &TaskItemRecord::taskId},
    {"View_TaskOwnerId", &TaskItemRecord::taskOwnerId},
};

inline constexpr Field<MemberRecord> kMemberFields[] = {
    {"Username", &MemberRecord::username},
    {"QQAccount", &MemberRecord::qqAccount},
    {"ShopUrl", &MemberRecord::shopUrl},
};

inline constexpr Field<ChatMessageRecord> kChatMessageFields[] = {
    {"Content", &ChatMessageRecord::content},
    {"View_SenderId", &ChatMessageRecord::senderId},
    {"View_SenderUsername", &ChatMessageRecord::senderUsername},
    {"View_TaskId", &ChatMessageRecord::taskId},
    {"View_CreateTime", &ChatMessageRecord::createTime},
};

}  // namespace korvana
