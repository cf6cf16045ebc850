// Answer bytes from a server we do not control, through every reader. The client's readers
// stream the answer; each must give exactly what the same reader gives walking a libxml2 tree
// of the same bytes (fuzz/TreeAnswerReaders), the plain way the reading rules are written: the
// same root or none, the same records, the same fields. Every field must also be text a window
// can show and a request can carry.
//
// The same bytes, cut into texts, also go the other way: written into an answer as our own
// service writes one and read back by the client, every text the service can store comes back
// unchanged.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/TreeAnswerReaders.h"
#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "service/api/XmlWriter.h"

namespace {

using korvana::fuzz::Check;
using korvana::fuzz::IsCleanUtf16;

template <class... Text>
void CheckFields(const Text&... fields) {
  (Check(IsCleanUtf16(fields), "every field is UTF-16 without NUL or lone surrogate"), ...);
}

void CheckTaskList(std::string_view xml) {
  const auto tasks = korvana::ReadTaskList(xml);
  Check(tasks == korvana::fuzz::tree::ReadTaskList(xml), "task list as a tree reads it");
  if (!tasks) return;
  for (const auto& t : *tasks) {
    CheckFields(t.id, t.createTime, t.note, t.price, t.ownerUsername, t.userId, t.ownerQq);
  }
}

void CheckTaskItemList(std::string_view xml) {
  const auto items = korvana::ReadTaskItemList(xml);
  Check(items == korvana::fuzz::tree::ReadTaskItemList(xml), "task item list as a tree reads it");
  if (!items) return;
  for (const auto& i : *items) {
    CheckFields(i.id, i.note, i.status, i.price, i.createTime, i.taskOwnerUsername, i.taskId,
                i.taskOwnerId);
  }
}

void CheckChatMessageList(std::string_view xml) {
  const auto messages = korvana::ReadChatMessageList(xml);
  Check(messages == korvana::fuzz::tree::ReadChatMessageList(xml),
        "chat message list as a tree reads it");
  if (!messages) return;
  for (const auto& m : *messages) {
    CheckFields(m.content, m.senderId, m.senderUsername, m.taskId, m.createTime);
  }
}

void CheckSingleAnswers(std::string_view xml) {
  const auto member = korvana::ReadMember(xml);
  Check(member == korvana::fuzz::tree::ReadMember(xml), "member as a tree reads it");
  if (member) CheckFields(member->username, member->qqAccount, member->shopUrl);

  const auto profile = korvana::ReadProfileAnswer(xml);
  Check(profile == korvana::fuzz::tree::ReadProfileAnswer(xml), "profile as a tree reads it");
  if (profile) {
    CheckFields(profile->username.value_or(u""), profile->qqAccount.value_or(u""),
                profile->shopUrl.value_or(u""));
  }

  const auto task = korvana::ReadTask(xml);
  Check(task == korvana::fuzz::tree::ReadTask(xml), "task as a tree reads it");
  if (task) {
    CheckFields(task->id, task->createTime, task->note, task->price, task->ownerUsername,
                task->userId, task->ownerQq);
  }

  const auto login = korvana::ReadLoginAnswer(xml);
  Check(login == korvana::fuzz::tree::ReadLoginAnswer(xml), "login as a tree reads it");
  if (login) {
    CheckFields(login->id);
    // The token goes back into every URL as it is: a zero byte would cut the URL short.
    Check(login->token.find('\0') == std::string::npos, "the token has no zero byte");
  }

  const auto text = korvana::ReadRootText(xml);
  Check(text == korvana::fuzz::tree::ReadRootText(xml), "root text as a tree reads it");
  if (text) CheckFields(*text);
}

// A task item list of one record with eight texts taken from the input, as the service writes
// it; a text the service would never store (not UTF-8, or a character XML cannot carry) is left
// out, as the service refuses it at the door.
void CheckServiceAnswerReadBack(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kNames[] = {"Id",
                                           "Note",
                                           "Status",
                                           "Price",
                                           "View_CreateTime",
                                           "View_TaskOwnerUsername",
                                           "View_TaskId",
                                           "View_TaskOwnerId"};
  FuzzedDataProvider input(data, size);
  std::string texts[8];
  korvana::service::XmlWriter writer("TaskItems");
  writer.BeginRecord("TaskItem");
  for (std::size_t i = 0; i < 8; ++i) {
    texts[i] = input.ConsumeRandomLengthString();
    if (!korvana::service::XmlWriter::CanHold(texts[i])) texts[i].clear();
    writer.Field(kNames[i], texts[i]);
  }
  writer.EndRecord();
  const auto items = korvana::ReadTaskItemList(writer.Finish());
  Check(items.has_value() && items->size() == 1, "a service answer has its one record");
  const auto& item = items->front();
  const std::u16string* read[] = {&item.id,     &item.note,       &item.status,
                                  &item.price,  &item.createTime, &item.taskOwnerUsername,
                                  &item.taskId, &item.taskOwnerId};
  for (std::size_t i = 0; i < 8; ++i) {
    Check(*read[i] == korvana::Utf8ToWide(texts[i]), "a stored text reads back unchanged");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  CheckTaskList(xml);
  CheckTaskItemList(xml);
  CheckChatMessageList(xml);
  CheckSingleAnswers(xml);
  CheckServiceAnswerReadBack(data, size);
  return 0;
}
