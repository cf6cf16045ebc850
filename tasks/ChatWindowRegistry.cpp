#include "tasks/ChatWindowRegistry.h"

#include <utility>

namespace korvana {

std::u16string ChatWindowRegistry::Key(std::u16string_view otherUserId,
                                       std::u16string_view taskId) {
  std::u16string key(otherUserId);
  key += u'-';
  key += taskId;
  return key;
}

CDlgChatBox& ChatWindowRegistry::Open(std::u16string_view otherUserId,
                                      std::u16string_view otherUserName,
                                      std::u16string_view taskId) {
  std::u16string key = Key(otherUserId, taskId);
  CDlgChatBox* window = Find(key);
  if (window == nullptr) window = &Create(std::move(key), otherUserId, otherUserName, taskId);
  window->ShowRestored();
  // Activation is only a request to the desktop; until it is granted the taskbar entry is
  // marked, and the mark goes as soon as the window becomes active.
  window->RequestAttention();
  return *window;
}

CDlgChatBox* ChatWindowRegistry::Find(std::u16string_view key) const {
  auto found = windows_.find(key);
  return found == windows_.end() ? nullptr : found->second.get();
}

// A top-level window of its own (no owner), so each conversation has its own taskbar entry.
CDlgChatBox& ChatWindowRegistry::Create(std::u16string key, std::u16string_view otherUserId,
                                        std::u16string_view otherUserName,
                                        std::u16string_view taskId) {
  auto window = std::make_unique<CDlgChatBox>();
  window->SetOtherUser(std::u16string(otherUserId), std::u16string(otherUserName));
  window->SetTaskId(std::u16string(taskId));
  window->CreateModeless(nullptr);
  CDlgChatBox& created = *window;
  windows_.emplace(std::move(key), std::move(window));
  return created;
}

}  // namespace korvana
