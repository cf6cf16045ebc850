#pragma once

#include "platform/ui/DialogTemplate.h"

namespace korvana {

// Template 121: the chat window.
extern const ui::DialogTemplate kCDlgChatBoxTemplate;

// Its controls, by id.
namespace CDlgChatBoxIds {
inline constexpr int kAddButton = 1000;
inline constexpr int kMessageGrid = 1006;
inline constexpr int kInputBox = 1007;
inline constexpr int kRequirementField = 1008;
inline constexpr int kQqLabel = 1025;
inline constexpr int kQqGroupLabel = 1026;
inline constexpr int kAccountLabel = 1027;
inline constexpr int kSendButton = 1028;
inline constexpr int kShopLabel = 1029;
}  // namespace CDlgChatBoxIds

}  // namespace korvana
