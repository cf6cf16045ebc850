// Answer bytes from a server we do not control, through every reader at once. The readers see
// the same bytes, so they must agree: on whether there is a root element, on how many records
// a list holds, and on the fields that two readers both take from the root's children.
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
#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "net/XmlDocument.h"
#include "service/XmlWriter.h"

namespace {

using korvana::fuzz::Check;
using korvana::fuzz::IsCleanUtf16;

// Root and child count as the parser itself gives them.
struct Shape {
  bool hasRoot = false;
  std::size_t children = 0;
};

Shape ShapeOf(std::string_view xml) {
  const korvana::XmlDocument document(xml);
  Shape shape;
  const xmlNode* root = document.Root();
  if (root == nullptr) return shape;
  shape.hasRoot = true;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    ++shape.children;
  }
  return shape;
}

template <class... Text>
void CheckFields(const Text&... fields) {
  (Check(IsCleanUtf16(fields), "every field is UTF-16 without NUL or lone surrogate"), ...);
}

template <class List>
void CheckList(const List& list, const Shape& shape) {
  Check(list.has_value() == shape.hasRoot, "a list reader agrees on the root");
  if (list) Check(list->size() == shape.children, "every child node of the root is one record");
}

void CheckTaskList(std::string_view xml, const Shape& shape) {
  const auto tasks = korvana::ReadTaskList(xml);
  CheckList(tasks, shape);
  if (!tasks) return;
  for (const auto& t : *tasks) {
    CheckFields(t.id, t.createTime, t.note, t.price, t.ownerUsername, t.userId, t.ownerQq);
  }
}

void CheckTaskItemList(std::string_view xml, const Shape& shape) {
  const auto items = korvana::ReadTaskItemList(xml);
  CheckList(items, shape);
  if (!items) return;
  for (const auto& i : *items) {
    CheckFields(i.id, i.note, i.status, i.price, i.createTime, i.taskOwnerUsername, i.taskId,
                i.taskOwnerId);
  }
}

void CheckChatMessageList(std::string_view xml, const Shape& shape) {
  const auto messages = korvana::ReadChatMessageList(xml);
  CheckList(messages, shape);
  if (!messages) return;
  for (const auto& m : *messages) {
    CheckFields(m.content, m.senderId, m.senderUsername, m.taskId, m.createTime);
  }
}

// The profile reader and the member reader read the same three fields; the profile only adds
// whether each was there at all.
void CheckMemberAndProfile(std::string_view xml, const Shape& shape) {
  const auto member = korvana::ReadMember(xml);
  const auto profile = korvana::ReadProfileAnswer(xml);
  Check(member.has_value() == shape.hasRoot, "the member reader agrees on the root");
  Check(profile.has_value() == shape.hasRoot, "the profile reader agrees on the root");
  if (!member || !profile) return;
  CheckFields(member->username, member->qqAccount, member->shopUrl);
  Check(member->username == profile->username.value_or(u""), "profile and member: Username");
  Check(member->qqAccount == profile->qqAccount.value_or(u""), "profile and member: QQAccount");
  Check(member->shopUrl == profile->shopUrl.value_or(u""), "profile and member: ShopUrl");
  Check(profile->anyChild == (shape.children > 0), "the profile sees the root's children");
}

// Login and task answers both take "Id" from the root's children.
void CheckLoginAndTask(std::string_view xml, const Shape& shape) {
  const auto login = korvana::ReadLoginAnswer(xml);
  const auto task = korvana::ReadTask(xml);
  Check(login.has_value() == shape.hasRoot, "the login reader agrees on the root");
  Check(task.has_value() == shape.hasRoot, "the task reader agrees on the root");
  if (!login || !task) return;
  CheckFields(login->id, task->id, task->createTime, task->note, task->price, task->ownerUsername,
              task->userId, task->ownerQq);
  // The token goes back into every URL as it is: a zero byte would cut the URL short.
  Check(login->token.find('\0') == std::string::npos, "the token has no zero byte");
  Check(login->id == task->id, "login and task: Id");
}

void CheckRootText(std::string_view xml, const Shape& shape) {
  const auto text = korvana::ReadRootText(xml);
  Check(text.has_value() == shape.hasRoot, "the root-text reader agrees on the root");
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
  const Shape shape = ShapeOf(xml);
  CheckTaskList(xml, shape);
  CheckTaskItemList(xml, shape);
  CheckChatMessageList(xml, shape);
  CheckMemberAndProfile(xml, shape);
  CheckLoginAndTask(xml, shape);
  CheckRootText(xml, shape);
  CheckServiceAnswerReadBack(data, size);
  return 0;
}
