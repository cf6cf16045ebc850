#pragma once

// What the chat tests share: demo members logged in straight at the service (as the login
// worker does), the demo tasks, the messages waiting for a member, and chat windows that live
// on after their test as they do in the program.

#include <string>
#include <string_view>
#include <vector>

#include "chat/CDlgChatBox.h"
#include "net/Records.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {

// The demo members (korvana-service --demo).
inline constexpr std::u16string_view kMemberA = u"13800138001";
inline constexpr std::u16string_view kMemberB = u"13912345678";
inline constexpr std::u16string_view kMemberD = u"18688886666";

struct Member {
  std::string token;
  std::u16string id;
  std::u16string account;
};

// Logs a demo member in with the demo password; fails the test when the service refuses.
Member LogIn(const std::string& apiBase, std::u16string_view account);
// Fills the Session as the login worker does.
void ActAs(const Member& member);

// The demo tasks of one publisher, newest first.
std::vector<TaskRecord> TasksOf(const std::string& apiBase, std::u16string_view publisher);
// Takes the messages waiting for the member, as the member's poller would.
std::vector<ChatMessageRecord> TakeMessages(const std::string& apiBase, const Member& member);
// The member's task items of today.
std::vector<TaskItemRecord> TodaysItems(const std::string& apiBase, const Member& member);

// A chat window created and shown as the registry does, kept until the test ends.
CDlgChatBox& OpenChatWindow(std::u16string_view otherUserId, std::u16string_view otherUserName,
                            std::u16string_view taskId);
// The detail worker has filled the labels (or emptied them).
[[nodiscard]] bool WaitForDetails(CDlgChatBox& window);
// Types the text into the input box and presses Enter there, as the member does.
void TypeAndPressEnter(CDlgChatBox& window, const QString& text);
// Waits until no send of the window runs any more.
[[nodiscard]] bool WaitForSendToEnd(CDlgChatBox& window);
// Types, presses Enter, and waits for the row and for the end of the send.
[[nodiscard]] bool SendAndWait(CDlgChatBox& window, const QString& text);
std::vector<std::u16string> RowTexts(CDlgChatBox& window);

// "2024-05-01 10:00:00": the length and the separators of the time stamp.
bool LooksLikeTimestamp(std::u16string_view text);

}  // namespace korvana::test
