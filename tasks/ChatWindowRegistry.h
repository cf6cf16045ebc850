#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "chat/CDlgChatBox.h"

namespace korvana {

// The one table of chat windows in the program: one window per other member and task, created
// on first use and kept for the life of the program, so that the hall's contact button and an
// incoming message about the same pair always reach the same conversation. Used only on the
// user-interface thread.
class ChatWindowRegistry {
 public:
  // "%s-%s": the other member's user id, then the task id.
  static std::u16string Key(std::u16string_view otherUserId, std::u16string_view taskId);

  // The pair's window, created on first use, shown restored and brought to the front. Where the
  // desktop does not let a program take the focus, its taskbar entry asks for attention instead.
  CDlgChatBox& Open(std::u16string_view otherUserId, std::u16string_view otherUserName,
                    std::u16string_view taskId);

  CDlgChatBox* Find(std::u16string_view key) const;
  std::size_t Size() const { return windows_.size(); }

 private:
  CDlgChatBox& Create(std::u16string key, std::u16string_view otherUserId,
                      std::u16string_view otherUserName, std::u16string_view taskId);

  std::map<std::u16string, std::unique_ptr<CDlgChatBox>, std::less<>> windows_;
};

}  // namespace korvana
