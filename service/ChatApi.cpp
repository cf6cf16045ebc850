/*
 * Answers the two chat requests on the database connection of the call. Send stores one message
 * after checking the sender, the form and both ids it refers to; Take hands the calling member the
 * waiting messages as XML. Both settle who is calling before they touch a store.
 */
#include "service/ChatApi.h"

#include <string>

#include "service/ApiError.h"
#include "service/ChatStore.h"
#include "service/Clock.h"
#include "service/MemberStore.h"
#include "service/TaskStore.h"
#include "service/XmlWriter.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;

}  // namespace

HttpAnswer ChatApi::Send(ApiCall& call) {
  const std::int64_t sender = call.RequireMember();
  const Parameters& form = call.Form();
  const std::string& content = ApiCall::RequireText(form, "Content");
  const std::int64_t receiver = ApiCall::RequireId(form, "Receiver");
  const std::int64_t task = ApiCall::RequireId(form, "RelateTask");
  // Receiver and task must both exist before anything is stored; an unknown id ends here with 400.
  if (!MemberStore(call.Db()).FindById(receiver)) throw ApiError(kBadRequest);
  if (!TaskStore(call.Db()).Find(task)) throw ApiError(kBadRequest);
  ChatStore(call.Db()).Send(sender, receiver, task, content, call.Now());
  return ApiCall::Done();
}

HttpAnswer ChatApi::Take(ApiCall& call) {
  const std::int64_t member = call.RequireMember();
  XmlWriter xml("Messages");
  // Taking also marks the messages delivered, so the next poll starts after them. With none
  // waiting, the answer has no records.
  for (const StoredMessage& message : ChatStore(call.Db()).TakeUndelivered(member)) {
    xml.BeginRecord("Message");
    xml.Field("Content", message.content);
    xml.Field("View_SenderId", std::to_string(message.senderId));
    xml.Field("View_SenderUsername", message.senderUsername);
    xml.Field("View_TaskId", std::to_string(message.taskId));
    xml.Field("View_CreateTime", Clock::FormatLocal(message.createdAt));
    xml.EndRecord();
  }
  return ApiCall::Xml(xml.Finish());
}

}  // namespace korvana::service
