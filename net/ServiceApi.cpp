/*
 * Builds the address and, for a POST, the form body of a service call as a Request value, which
 * Perform hands to HttpGet or HttpPost. Values go in by one of three ways: percent-encoded byte by
 * byte at login, escaped for a few form characters in POST text, or merely converted to UTF-8 for
 * ids, the price filter and the status. Tokens are inserted unchanged. Paths are joined on with
 * their own leading slash, so a base address is expected without a trailing one.
 */
#include "net/ServiceApi.h"

#include <utility>

#include "net/Http.h"
#include "net/TextHelpers.h"

namespace korvana {
namespace {

Request Get(std::string url) { return {Request::Method::Get, std::move(url), {}}; }

Request Post(std::string url, std::string body) {
  return {Request::Method::Post, std::move(url), std::move(body)};
}

// Form values are escaped in their own copies; the body is put together as text and converted
// as a whole.
std::u16string Escaped(std::u16string value) {
  EscapeFormValue(value);
  return value;
}

std::string Raw(std::u16string_view value) { return WideToUtf8(value); }

// Escaping comes before joining, so the separators added here stay intact: price 5 and note "a&b"
// give "price=5&note=a%26b".
std::string PriceNoteBody(std::u16string price, std::u16string note) {
  return WideToUtf8(u"price=" + Escaped(std::move(price)) + u"&note=" + Escaped(std::move(note)));
}

}  // namespace

// Passes on the result of the called function unchanged. The body of a GET request is ignored.
int Perform(const Request& request, std::string& answer) {
  if (request.method == Request::Method::Get) return HttpGet(request.url, answer);
  return HttpPost(request.url, request.body);
}

namespace api {

// Every byte is encoded, letters too, so no character of the account or password can end its
// parameter early: "ab" goes out as %61%62.
Request LogIn(const std::string& apiBase, std::u16string_view account,
              std::u16string_view password) {
  std::string url = apiBase + "/user?username=";
  PercentEncodeAll(account, url);
  url += "&password=";
  PercentEncodeAll(password, url);
  return Get(std::move(url));
}

Request SignUp(const std::string& apiBase, std::u16string username, std::u16string password,
               std::u16string qq, std::u16string shopUrl) {
  const std::u16string body = u"username=" + Escaped(std::move(username)) + u"&password=" +
                              Escaped(std::move(password)) + u"&qq=" + Escaped(std::move(qq)) +
                              u"&shopurl=" + Escaped(std::move(shopUrl));
  return Post(apiBase + "/user", WideToUtf8(body));
}

// LogIn, this call and GetUser all GET the same /user path; the query parameters alone tell them
// apart.
Request GetProfile(const std::string& apiBase, const std::string& token) {
  return Get(apiBase + "/user?token=" + token);
}

Request GetUser(const std::string& apiBase, std::u16string_view userId) {
  return Get(apiBase + "/user?id=" + Raw(userId));
}

Request GetOnlineCount(const std::string& apiBase) { return Get(apiBase + "/user/online"); }

Request UpdateUser(const std::string& apiBase, const std::string& token) {
  return Get(apiBase + "/user/update?token=" + token);
}

Request ListTasks(const std::string& apiBase, std::u16string_view priceFilter) {
  return Get(apiBase + "/tasks?price=" + Raw(priceFilter));
}

Request GetTask(const std::string& apiBase, std::u16string_view taskId) {
  return Get(apiBase + "/task?id=" + Raw(taskId));
}

Request PublishTask(const std::string& apiBase, const std::string& token, std::u16string price,
                    std::u16string note) {
  return Post(apiBase + "/task?token=" + token, PriceNoteBody(std::move(price), std::move(note)));
}

// The token and the task id travel in the query, so the POST has an empty body.
Request AddTaskItem(const std::string& apiBase, const std::string& token,
                    std::u16string_view taskId) {
  return Post(apiBase + "/task-item?token=" + token + "&pid=" + Raw(taskId), {});
}

Request ListTaskItems(const std::string& apiBase, const std::string& token, int date) {
  return Get(apiBase + "/task-items?token=" + token + "&date=" + std::to_string(date));
}

// Shares its path with SetTaskItemStatus: price and note go as a POST body, while a status goes as
// a GET with the value in the query.
Request EditTaskItem(const std::string& apiBase, const std::string& token,
                     std::u16string_view itemId, std::u16string price, std::u16string note) {
  return Post(apiBase + "/task-item/update?token=" + token + "&id=" + Raw(itemId),
              PriceNoteBody(std::move(price), std::move(note)));
}

Request SetTaskItemStatus(const std::string& apiBase, const std::string& token,
                          std::u16string_view itemId, std::u16string_view status) {
  return Get(apiBase + "/task-item/update?token=" + token + "&id=" + Raw(itemId) +
             "&status=" + Raw(status));
}

Request SendChat(const std::string& apiBase, const std::string& token, std::u16string content,
                 std::u16string_view receiverId, std::u16string_view taskId) {
  // Only the message text is escaped; the two ids go into the body as they are.
  std::u16string body = u"Content=" + Escaped(std::move(content));
  // append takes the string views directly, without a temporary string for each id.
  body.append(u"&Receiver=").append(receiverId).append(u"&RelateTask=").append(taskId);
  return Post(apiBase + "/chat?token=" + token, WideToUtf8(body));
}

Request GetMessages(const std::string& apiBase, const std::string& token) {
  return Get(apiBase + "/get-message?token=" + token);
}

Request GetVersionInfo(const std::string& updateBase) { return Get(updateBase + "/version.xml"); }

// Gives a bare address and not a Request, so it cannot go to Perform as it is.
std::string DownloadMainProgramUrl(const std::string& updateBase) {
  return updateBase + "/files/main.exe";
}

}  // namespace api
}  // namespace korvana
