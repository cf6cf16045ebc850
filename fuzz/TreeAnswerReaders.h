#pragma once

// The answer readers as a tree makes them: parse into a libxml2 tree, then walk it. The client
// reads without a tree; these read the same bytes the plain way, so the fuzz target can hold the
// client's readers to the same results.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Records.h"

namespace korvana::fuzz::tree {

std::optional<LoginAnswer> ReadLoginAnswer(std::string_view xml);
std::optional<MemberRecord> ReadMember(std::string_view xml);
std::optional<ProfileAnswer> ReadProfileAnswer(std::string_view xml);
std::optional<TaskRecord> ReadTask(std::string_view xml);
std::optional<std::vector<TaskRecord>> ReadTaskList(std::string_view xml);
std::optional<std::vector<TaskItemRecord>> ReadTaskItemList(std::string_view xml);
std::optional<std::vector<ChatMessageRecord>> ReadChatMessageList(std::string_view xml);

// The root element's text content: the online count, the version.
std::optional<std::u16string> ReadRootText(std::string_view xml);

}  // namespace korvana::fuzz::tree
