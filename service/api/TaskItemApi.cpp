/*
 * Answers the requests on a member's own task items. Each handler first resolves the caller with
 * RequireMember, Edit and SetStatus through RequireOwnItem, which also checks who owns the item.
 * Bad input leaves as an ApiError carrying the HTTP status, so code after a check can rely on it.
 */
#include "service/api/TaskItemApi.h"

#include <limits>
#include <string>

#include "service/api/ApiError.h"
#include "service/api/Clock.h"
#include "service/api/TextLimits.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
// A request value only: SetStatus turns it into a removal and does not store it as a status.
constexpr int kDeleteStatus = 99;

void WriteItem(XmlWriter& xml, const StoredTaskItem& item) {
  xml.BeginRecord("TaskItem");
  xml.Field("Id", std::to_string(item.id));
  xml.Field("Note", item.note);
  xml.Field("Status", std::to_string(item.status));
  xml.Field("Price", item.price);
  xml.Field("View_CreateTime", Clock::FormatLocal(item.createdAt));
  xml.Field("View_TaskOwnerUsername", item.taskOwnerUsername);
  xml.Field("View_TaskId", std::to_string(item.taskId));
  xml.Field("View_TaskOwnerId", std::to_string(item.taskOwnerId));
  xml.EndRecord();
}

// Compares the whole text, so "01" or "1 " is refused with 400 instead of being read as 1.
int ParseStatus(const std::string& text) {
  if (text == "0" || text == "1" || text == "2") return text[0] - '0';
  if (text == "99") return kDeleteStatus;
  throw ApiError(kBadRequest);
}

}  // namespace

HttpAnswer TaskItemApi::Add(ApiCall& call) {
  const std::int64_t member = call.RequireMember();
  const std::int64_t task = ApiCall::RequireId(call.Query(), "pid");
  // An item of a task that does not exist is not counted.
  Transaction transaction(call.Store());
  // Counted inside the transaction and before the insert: if Add finds no such task, the throw
  // skips Commit and the count goes with it.
  call.RequireQuota({"task-item", Quota::kDay, call.Settings().taskItemsPerDay}, member);
  if (!call.Store().TaskItems().Add(member, task, call.Now())) throw ApiError(kNotFound);
  transaction.Commit();
  return ApiCall::Done();
}

HttpAnswer TaskItemApi::List(ApiCall& call) {
  const std::int64_t member = call.RequireMember();
  const std::string& date = ApiCall::RequireValue(call.Query(), "date");
  if (date != "0" && date != "1") throw ApiError(kBadRequest);
  const std::time_t today = Clock::StartOfLocalDay(call.Now());
  const bool todays = date == "0";
  // Both ranges meet at local midnight: "0" runs from today's midnight to the largest time_t, "1"
  // from the smallest time_t to that same midnight.
  const std::time_t from = todays ? today : std::numeric_limits<std::time_t>::min();
  const std::time_t to = todays ? std::numeric_limits<std::time_t>::max() : today;
  XmlWriter xml("TaskItems");
  // The newest items that fit; the older ones are left out.
  call.Store().TaskItems().VisitList(member, from, to, [&](const StoredTaskItem& item) {
    // The result goes back to VisitList: false says that this item no longer fit within
    // answerBytes.
    return xml.WriteWithin(call.Settings().answerBytes, [&] { WriteItem(xml, item); });
  });
  return ApiCall::Xml(xml.Finish());
}

HttpAnswer TaskItemApi::Edit(ApiCall& call) {
  // Ownership is settled before the form is looked at, so a caller who does not own the item gets
  // 403 whatever the form holds.
  const std::int64_t item = RequireOwnItem(call);
  const std::string& price = ApiCall::RequireText(call.Form(), "price", TextLimits::kPrice);
  const std::string& note = ApiCall::RequireText(call.Form(), "note", TextLimits::kNote);
  call.Store().TaskItems().Edit(item, price, note);
  return ApiCall::Done();
}

HttpAnswer TaskItemApi::SetStatus(ApiCall& call) {
  const std::int64_t item = RequireOwnItem(call);
  // Parsed before the store is changed, so an unknown status leaves the item as it was.
  const int status = ParseStatus(ApiCall::RequireValue(call.Query(), "status"));
  TaskItemStore& items = call.Store().TaskItems();
  if (status == kDeleteStatus) {
    items.Remove(item);
  } else {
    items.SetStatus(item, status);
  }
  return ApiCall::Done();
}

std::int64_t TaskItemApi::RequireOwnItem(ApiCall& call) {
  const std::int64_t member = call.RequireMember();
  const std::int64_t item = ApiCall::RequireId(call.Query(), "id");
  const auto owner = call.Store().TaskItems().OwnerOf(item);
  // An unknown id gives 404, another member's item 403; the order matters, as `owner` may be
  // dereferenced only once it is known to hold a value.
  if (!owner) throw ApiError(kNotFound);
  if (*owner != member) throw ApiError(kForbidden);
  return item;
}

}  // namespace korvana::service
