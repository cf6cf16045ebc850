#include "service/api/TaskApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "service/api/ApiError.h"
#include "service/api/ApiSettings.h"
#include "service/api/Clock.h"
#include "service/api/TextLimits.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

constexpr int kNotFound = 404;

// Templates for a task read whole (StoredTask) and for one of the hall read straight from its
// row (ListedTask).

// The publisher's fields, the same in each of the publisher's tasks.
template <typename Task>
std::string OwnerFields(const Task& task) {
  // "0" tells the client that the publisher does not take chat.
  const std::string userId = task.ownerChatEnabled ? std::to_string(task.ownerId) : "0";
  return XmlWriter::FieldText("View_OwnerUsername", task.ownerUsername) +
         XmlWriter::FieldText("View_UserId", userId) +
         XmlWriter::FieldText("OwnerQQ", task.ownerQq);
}

template <typename Task>
void WriteTaskFields(XmlWriter& xml, const Task& task, std::string_view ownerFields) {
  xml.NumberField("Id", std::to_string(task.id));
  Clock::LocalText time;
  xml.NumberField("View_CreateTime", Clock::FormatLocal(task.createdAt, time));
  xml.Field("Note", task.note);
  xml.Field("Price", task.price);
  xml.Raw(ownerFields);
}

// What one publisher's tasks take of a hall answer so far.
struct Publisher {
  std::string fields;  // escaped once, the same in each of the publisher's tasks
  int tasks = 0;
  std::size_t bytes = 0;
  bool full = false;  // the publisher's older tasks are left out
};

// The hall reads at most this many tasks for each it shows, so that the tasks of members whose
// share is full, skipped, cannot make it read the whole table.
constexpr int kTasksReadPerShown = 4;

HttpAnswer SharedXml(std::shared_ptr<const std::string> document) {
  HttpAnswer answer;
  answer.sharedBody = std::move(document);
  return answer;
}

}  // namespace

HttpAnswer TaskApi::List(ApiCall& call) {
  const std::string* given = call.Query().Find("price");
  const std::string price = given ? *given : std::string();
  // No task's price list holds a price this long: nothing to look up, nothing to keep.
  if (price.size() > TextLimits::kPrice) return ApiCall::Xml(XmlWriter("Tasks").Finish());
  const ApiSettings& settings = call.Settings();
  // The hall's version only decides whether a kept answer is still good: without the cache
  // it would be a round trip to the database for nothing.
  if (settings.cacheHall) {
    if (const auto version = call.Store().Tasks().HallVersion()) call.Hall().Observe(*version);
  }
  const std::uint64_t generation = call.Hall().Generation();
  if (auto cached = call.Hall().Find(price, generation)) return SharedXml(std::move(cached));
  // Each worker remembers how large its last hall answer was: the next is about as large, and
  // is then written without growing its buffer step by step.
  thread_local std::size_t lastSize = 0;
  XmlWriter xml("Tasks", lastSize + lastSize / 8 + 1024);
  std::unordered_map<std::int64_t, Publisher> publishers;
  int shown = 0;
  const int read = settings.hallTasks * kTasksReadPerShown;
  call.Store().Tasks().VisitList(price, read, [&](const ListedTask& task) {
    auto known = publishers.find(task.ownerId);
    if (known == publishers.end()) {
      known = publishers.emplace(task.ownerId, Publisher{OwnerFields(task)}).first;
    }
    Publisher& publisher = known->second;
    if (publisher.full) return true;
    const std::size_t mark = xml.Mark();
    const bool fits = xml.WriteWithin(settings.answerBytes, [&] {
      xml.BeginRecord("Task");
      WriteTaskFields(xml, task, publisher.fields);
      xml.EndRecord();
    });
    if (!fits) return false;  // the answer is full: older tasks wait
    const std::size_t bytes = xml.Mark() - mark;
    if (publisher.bytes + bytes > settings.hallBytesPerMember) {
      xml.Rewind(mark);
      publisher.full = true;
      return true;
    }
    publisher.bytes += bytes;
    publisher.full = ++publisher.tasks == settings.hallTasksPerMember;
    return ++shown < settings.hallTasks;
  });
  auto answer = std::make_shared<const std::string>(xml.Finish());
  lastSize = answer->size();
  call.Hall().Store(price, generation, answer);
  return SharedXml(std::move(answer));
}

HttpAnswer TaskApi::Get(ApiCall& call) {
  const auto task = call.Store().Tasks().Find(ApiCall::RequireId(call.Query(), "id"));
  if (!task) throw ApiError(kNotFound);
  XmlWriter xml("Task");
  WriteTaskFields(xml, *task, OwnerFields(*task));
  return ApiCall::Xml(xml.Finish());
}

HttpAnswer TaskApi::Publish(ApiCall& call) {
  const std::int64_t owner = call.RequireMember();
  const std::string& price = ApiCall::RequireText(call.Form(), "price", TextLimits::kPrice);
  const std::string& note = ApiCall::RequireText(call.Form(), "note", TextLimits::kNote);
  call.RequireQuota({"task", Quota::kDay, call.Settings().tasksPerDay}, owner);
  call.Store().Tasks().Publish(owner, price, note, call.Now());
  call.Hall().Invalidate();
  return ApiCall::Done();
}

}  // namespace korvana::service
