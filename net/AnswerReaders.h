#pragma once

// Pure functions from answer bytes to records. They never crash, whatever the bytes. std::nullopt
// means the answer had no root element (empty, or nothing XML could be recovered from it), or
// was refused: an answer that declares an entity, or whose root has more than kMaxAnswerRecords
// child nodes, is not one the service sends, and reads as no XML at all.
//
// Single answers take their fields from the root's child elements; list answers take every child
// node of the root as a record, text nodes included (such a record has no fields). A field is
// the text content of a child element whose name matches exactly; a later duplicate wins.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Records.h"

namespace korvana {

// More records than the service ever sends in one list, and few enough that reading them stays
// within a small multiple of the answer's bytes.
inline constexpr std::size_t kMaxAnswerRecords = 200000;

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
