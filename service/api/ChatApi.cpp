#include "service/api/ChatApi.h"

#include <optional>
#include <string>
#include <vector>

#include "service/api/ApiError.h"
#include "service/api/Clock.h"
#include "service/api/TextLimits.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
// What a step that marked messages delivered answers; anything else is a mark not made.
constexpr int kMarked = 200;
// How long a claim shared through the database outlives a process that died holding it. A
// process that dies after the poller's TCP acknowledged its messages and before it marked them
// delivered leaves them undelivered: they are handed out again once its claim expired. That
// window is the time from the acknowledgement to the mark's commit.
constexpr std::time_t kSharedClaimSeconds = 60;

// Gives a shared claim back; failing that, it expires.
void ReleaseShared(ApiCall& call, std::int64_t member) {
  try {
    call.Store().Chat().ReleaseDelivery(member);
  } catch (const StoreError&) {
  }
}

void WriteMessage(XmlWriter& xml, const StoredMessage& message) {
  xml.BeginRecord("Message");
  xml.Field("Content", message.content);
  xml.Field("View_SenderId", std::to_string(message.senderId));
  xml.Field("View_SenderUsername", message.senderUsername);
  xml.Field("View_TaskId", std::to_string(message.taskId));
  xml.Field("View_CreateTime", Clock::FormatLocal(message.createdAt));
  xml.EndRecord();
}

// The list of the oldest messages that fit in `budget` bytes, and always the first; those left
// out are dropped from `messages` and wait for the next poll.
std::string MessageList(std::vector<StoredMessage>& messages, std::size_t budget) {
  XmlWriter xml("Messages");
  std::size_t written = 0;
  for (const StoredMessage& message : messages) {
    const auto write = [&] { WriteMessage(xml, message); };
    if (written == 0) {
      write();
    } else if (!xml.WriteWithin(budget, write)) {
      break;
    }
    ++written;
  }
  messages.resize(written);
  return xml.Finish();
}

// The answer of most polls, written once.
const std::string& EmptyList() {
  static const std::string empty = XmlWriter("Messages").Finish();
  return empty;
}

}  // namespace

HttpAnswer ChatApi::Send(ApiCall& call) {
  const std::int64_t sender = call.RequireMember();
  const Parameters& form = call.Form();
  const std::string& content = ApiCall::RequireText(form, "Content", TextLimits::kChatMessage);
  const std::int64_t receiver = ApiCall::RequireId(form, "Receiver");
  const std::int64_t taskId = ApiCall::RequireId(form, "RelateTask");
  if (receiver == sender) throw ApiError(kBadRequest);
  const auto receiving = call.Store().Members().FindById(receiver);
  if (!receiving) throw ApiError(kBadRequest);
  if (!receiving->chatEnabled) throw ApiError(kForbidden);
  const auto task = call.Store().Tasks().Find(taskId);
  if (!task) throw ApiError(kBadRequest);
  // A conversation is about a task one of the two published.
  if (task->ownerId != sender && task->ownerId != receiver) throw ApiError(kForbidden);
  // A message refused by one quota is not counted by the other.
  Transaction transaction(call.Store());
  const ApiSettings& settings = call.Settings();
  call.RequireQuota({"chat", Quota::kMinute, settings.chatsPerMinute}, sender);
  call.RequireQuota({"chat-to", Quota::kMinute, settings.chatsPerReceiverPerMinute},
                    std::to_string(sender) + ">" + std::to_string(receiver));
  call.Store().Chat().Send(sender, receiver, taskId, content, call.Now());
  transaction.Commit();
  return ApiCall::Done();
}

HttpAnswer ChatApi::Take(ApiCall& call) {
  const std::int64_t member = call.RequireMember();
  ApiContext& context = call.Context();
  // Most polls: nothing was sent to the member since his last read found nothing.
  if (!context.mail.MayHaveMail(member)) return ApiCall::Xml(EmptyList());
  // Another poll of this member has messages on their way: they are not handed out twice.
  if (!context.claims.TryClaim(member)) return ApiCall::Xml(EmptyList());
  std::vector<StoredMessage> messages;
  bool shared = false;
  // Lowered before the read: a message committed after it raises the mark again.
  context.mail.Lower(member);
  try {
    ChatStore& chat = call.Store().Chat();
    // Messages an earlier poll delivered, whose mark failed, are marked first: never sent twice.
    if (const std::optional<std::int64_t> owed = context.claims.Owed(member)) {
      chat.MarkDelivered(member, *owed);
      context.claims.Settle(member);
    }
    messages = chat.Undelivered(member, context.settings.messagesPerPoll);
    // Found messages stay undelivered until a later read finds them gone: this poll may be cut
    // off or unacknowledged, or another process may hold them.
    if (!messages.empty()) context.mail.Raise(member);
    // Processes sharing the database claim the messages there too, and read them again once
    // claimed: another process's poll may have handed them out meanwhile. Most polls find
    // nothing and claim nothing.
    if (!messages.empty() && chat.SharesDelivery()) {
      if (!chat.ClaimDelivery(member, call.Now(), call.Now() + kSharedClaimSeconds)) {
        messages.clear();
      } else {
        shared = true;
        messages = chat.Undelivered(member, context.settings.messagesPerPoll);
      }
    }
  } catch (...) {
    context.mail.Raise(member);
    if (shared) ReleaseShared(call, member);
    context.claims.Release(member);
    throw;
  }
  if (messages.empty()) {
    if (shared) ReleaseShared(call, member);
    context.claims.Release(member);
    return ApiCall::Xml(EmptyList());
  }
  HttpAnswer answer = ApiCall::Xml(MessageList(messages, context.settings.pollBytes));
  answer.onAcknowledged = [&context, member, shared, lastId = messages.back().id](bool acknowledged,
                                                                                  int worker) {
    // Unacknowledged messages stay queued for the next poll, of this process or another.
    // Acknowledged ones that cannot be marked now are owed a mark, which the next poll makes
    // before it reads; a shared claim then stays until it expires, so that no other process
    // hands them out meanwhile.
    bool marked = false;
    if (worker >= 0 && (acknowledged || shared)) {
      const HttpAnswer step =
          context.finish(worker, [member, lastId, acknowledged, shared](ApiCall& later) {
            ChatStore& chat = later.Store().Chat();
            if (acknowledged) chat.MarkDelivered(member, lastId);
            if (shared) chat.ReleaseDelivery(member);
            return ApiCall::Done();
          });
      marked = step.status == kMarked;
    }
    if (acknowledged && !marked) context.claims.Owe(member, lastId);
    context.claims.Release(member);
  };
  return answer;
}

}  // namespace korvana::service
