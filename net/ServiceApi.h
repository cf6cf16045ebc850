#pragma once

// Every request of the service API and the update server, formed from its values. Forming is
// pure: nothing here touches the network except Perform.

#include <string>
#include <string_view>

namespace korvana {

struct Request {
  enum class Method { Get, Post } method = Method::Get;
  std::string url;
  std::string body;
};

// HttpGet or HttpPost, by the request's method. For a POST the answer is left as it was.
int Perform(const Request& request, std::string& answer);

namespace api {

Request LogIn(const std::string& apiBase, std::u16string_view account,
              std::u16string_view password);
Request SignUp(const std::string& apiBase, std::u16string username, std::u16string password,
               std::u16string qq, std::u16string shopUrl);
Request GetProfile(const std::string& apiBase, const std::string& token);
Request GetUser(const std::string& apiBase, std::u16string_view userId);
Request GetOnlineCount(const std::string& apiBase);
Request UpdateUser(const std::string& apiBase, const std::string& token);
Request ListTasks(const std::string& apiBase, std::u16string_view priceFilter);
Request GetTask(const std::string& apiBase, std::u16string_view taskId);
Request PublishTask(const std::string& apiBase, const std::string& token, std::u16string price,
                    std::u16string note);
Request AddTaskItem(const std::string& apiBase, const std::string& token,
                    std::u16string_view taskId);
Request ListTaskItems(const std::string& apiBase, const std::string& token, int date);
Request EditTaskItem(const std::string& apiBase, const std::string& token,
                     std::u16string_view itemId, std::u16string price, std::u16string note);
Request SetTaskItemStatus(const std::string& apiBase, const std::string& token,
                          std::u16string_view itemId, std::u16string_view status);
Request SendChat(const std::string& apiBase, const std::string& token, std::u16string content,
                 std::u16string_view receiverId, std::u16string_view taskId);
Request GetMessages(const std::string& apiBase, const std::string& token);
Request GetVersionInfo(const std::string& updateBase);
std::string DownloadMainProgramUrl(const std::string& updateBase);

}  // namespace api
}  // namespace korvana
