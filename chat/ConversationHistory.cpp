/*
 * Links the rows of one chat window to the member's shared ChatHistory. Start queues the read of
 * earlier messages, Shown stores each new row and keeps its Id, and Restore puts the earlier rows
 * on top and remembers how far that shifts the new ones. Without a store, rows are still numbered
 * but nothing is kept.
 */
#include "chat/ConversationHistory.h"

#include <utility>

#include "platform/ui/grid/ReportGrid.h"
#include "session/AppSettings.h"
#include "session/Session.h"

namespace korvana {

void ConversationHistory::Start(std::u16string otherUserId, std::u16string taskId,
                                std::function<void(std::vector<ChatHistory::Message>)> loaded) {
  const Session& session = Session::Instance();
  const std::u16string folder = session.DataFolder();
  const std::u16string memberId = session.UserId();
  std::shared_ptr<ChatHistory> store;
  if (!folder.empty() && !memberId.empty()) {
    store = ChatHistory::ForMember(std::filesystem::path(folder), memberId, Settings().apiBaseUrl);
  }
  Start(std::move(store), std::move(otherUserId), std::move(taskId), std::move(loaded));
}

void ConversationHistory::Start(std::shared_ptr<ChatHistory> store, std::u16string otherUserId,
                                std::u16string taskId,
                                std::function<void(std::vector<ChatHistory::Message>)> loaded) {
  store_ = std::move(store);
  otherUserId_ = std::move(otherUserId);
  taskId_ = std::move(taskId);
  // Queued before this window's first Shown, so the answer holds none of the rows it adds itself.
  if (store_) store_->Load(otherUserId_, taskId_, ChatHistory::kShownMost, std::move(loaded));
}

int ConversationHistory::Shown(bool own, std::u16string_view time, std::u16string_view content) {
  ChatHistory::Id id = 0;
  if (store_) {
    id = store_->Append(otherUserId_, taskId_,
                        {own, std::u16string(time), std::u16string(content), false});
  }
  // Pushed even without a store (as 0), so that index and row number stay equal.
  stored_.push_back(id);
  return static_cast<int>(stored_.size()) - 1;
}

void ConversationHistory::MarkFailed(int newRow) {
  if (!store_ || newRow < 0 || newRow >= static_cast<int>(stored_.size())) return;
  store_->MarkFailed(stored_[newRow]);
}

void ConversationHistory::Restore(ui::ReportGrid& grid, std::vector<ui::GridRecord> rows) {
  // Works once only, as a second insertion would break the offset in GridRow.
  if (rows.empty() || restoredRows_ > 0) return;
  ui::GridItem separator = ui::GridItem::Text(std::u16string(kSeparator), ui::GridAlign::Center);
  separator.textColor = kSeparatorColor;
  rows.push_back({std::move(separator)});
  grid.InsertRecords(0, rows);
  // Includes the separator: three earlier messages make 4, and new row 0 is then grid row 4.
  restoredRows_ = static_cast<int>(rows.size());
}

}  // namespace korvana
