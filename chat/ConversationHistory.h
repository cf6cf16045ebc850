#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/ChatHistory.h"
#include "platform/ui/grid/GridTypes.h"

namespace ui {
class ReportGrid;
}

namespace korvana {

// A chat window's part of the member's stored history: it stores each row the window adds and
// puts the conversation's earlier messages in above the first of them once they are read.
// User-interface thread only.
class ConversationHistory {
 public:
  // What separates the earlier messages from this run's.
  static constexpr std::u16string_view kSeparator = u"—— 以上是历史消息 ——";
  static constexpr ui::GridColor kSeparatorColor{160, 160, 160};

  // Asks the logged-in member's store (Session) for the conversation; `loaded` gets its newest
  // messages on the store's worker. Without a logged-in member or a data folder nothing is kept.
  void Start(std::u16string otherUserId, std::u16string taskId,
             std::function<void(std::vector<ChatHistory::Message>)> loaded);
  // The same with a store of the caller's.
  void Start(std::shared_ptr<ChatHistory> store, std::u16string otherUserId, std::u16string taskId,
             std::function<void(std::vector<ChatHistory::Message>)> loaded);

  // The window has just added this message as its last row. Returns the row's number among the
  // rows added since the window opened, which stays the same when earlier messages go in above.
  int Shown(bool own, std::u16string_view time, std::u16string_view content);
  // The grid row of such a number.
  int GridRow(int newRow) const { return restoredRows_ + newRow; }
  void MarkFailed(int newRow);

  // The earlier messages, as rows, in before the first new row, with the separator under them.
  void Restore(ui::ReportGrid& grid, std::vector<ui::GridRecord> rows);

 private:
  std::shared_ptr<ChatHistory> store_;
  std::u16string otherUserId_;
  std::u16string taskId_;
  std::vector<ChatHistory::Id> stored_;  // by new row
  int restoredRows_ = 0;
};

}  // namespace korvana
