#pragma once

// Pure functions from answer bytes to records. They never crash, whatever the bytes. std::nullopt
// means the answer had no root element (empty, or nothing XML could be recovered from it).
//
// Single answers take their fields from the root's child elements; list answers take every child
// node of the root as a record, text nodes included (such a record has no fields). A field is
// the text content of a child element whose name matches exactly; a later duplicate wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Records.h"

namespace korvana {

std::optional<LoginAnswer> ReadLoginAnswer(std::string_view xml);
std::optional<MemberRecord> ReadMember(std::string_view xml);
std::optional<ProfileAnswer> ReadProfileAnswer(std::string_view xml);
std::optional<TaskRecord> ReadTask(std::string_view xml);
std::optional<std::vector<TaskRecord>> ReadTaskList(std::string_view xml);
std::optional<std::vector<TaskItemRecord>> ReadTaskItemList(std::string_view xml);
std::optional<std::vector<ChatMessageRecord>> ReadChatMessageList(std::string_view xml);

// The root element's text content: the online count, the version.
std::optional<std::u16string> ReadRootText(std::string_view xml);

}  // namespace korvana
