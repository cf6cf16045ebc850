/*
 * Checks the text of the requests that the api functions form; nothing is sent, so the test needs
 * no server. Each table row calls one function and puts the request it returns beside the expected
 * method, URL and body, and a single loop compares them. URLs and bodies are compared as whole
 * strings, so the order of the parameters and the letter case of the escapes count as well.
 */
#include "net/ServiceApi.h"

#include <gtest/gtest.h>

#include <string>

namespace korvana {
namespace {

// The two bases differ in their port, so a request built on the wrong one fails its comparison.
const std::string kApi = "http://127.0.0.1:9501";
const std::string kUpdate = "http://127.0.0.1:9500";
const std::string kToken = "t0k3n";

using Method = Request::Method;

// The request is already formed when its row is built; the name serves to tell the rows apart when
// one fails.
struct FormCase {
  const char* name;
  Request request;
  Method method;
  std::string url;
  std::string body;
};

TEST(ServiceApiTest, FormsEveryRequest) {
  // Two ways of escaping show up here. LogIn encodes every UTF-8 byte of its values, so "p&w%"
  // becomes %70%26%77%25 and a single Chinese character becomes three escapes. The notes have just
  // their special characters replaced: "a=b&c" becomes a%3db%26c, while spaces, plus signs, line
  // breaks and Chinese text go into the body as they are.
  const FormCase cases[] = {
      {"LogIn", api::LogIn(kApi, u"13800", u"p&w%"), Method::Get,
       kApi + "/user?username=%31%33%38%30%30&password=%70%26%77%25", ""},
      {"LogIn non-ASCII", api::LogIn(kApi, u"", u"中"), Method::Get,
       kApi + "/user?username=&password=%e4%b8%ad", ""},
      {"SignUp",
       api::SignUp(kApi, u"13800000000", u"p=w&", u"12345", u"http://shop.example/?a=1#top"),
       Method::Post, kApi + "/user",
       "username=13800000000&password=p%3dw%26&qq=12345&shopurl=http://shop.example/"
       "%3fa%3d1%23top"},
      {"GetProfile", api::GetProfile(kApi, kToken), Method::Get, kApi + "/user?token=t0k3n", ""},
      {"GetUser", api::GetUser(kApi, u"42"), Method::Get, kApi + "/user?id=42", ""},
      {"GetOnlineCount", api::GetOnlineCount(kApi), Method::Get, kApi + "/user/online", ""},
      {"UpdateUser", api::UpdateUser(kApi, kToken), Method::Get, kApi + "/user/update?token=t0k3n",
       ""},
      {"ListTasks", api::ListTasks(kApi, u"99,188"), Method::Get, kApi + "/tasks?price=99,188", ""},
      {"ListTasks empty filter", api::ListTasks(kApi, u""), Method::Get,
       kApi + "/tasks?price=", ""},
      {"GetTask", api::GetTask(kApi, u"7"), Method::Get, kApi + "/task?id=7", ""},
      {"PublishTask", api::PublishTask(kApi, kToken, u"99,188", u"a=b&c"), Method::Post,
       kApi + "/task?token=t0k3n", "price=99,188&note=a%3db%26c"},
      {"PublishTask percent", api::PublishTask(kApi, kToken, u"1", u"100%"), Method::Post,
       kApi + "/task?token=t0k3n", "price=1&note=100%25"},
      {"PublishTask plus, space, Chinese", api::PublishTask(kApi, kToken, u"5", u"拍图 1+1\r\n"),
       Method::Post, kApi + "/task?token=t0k3n", "price=5&note=\xE6\x8B\x8D\xE5\x9B\xBE 1+1\r\n"},
      {"AddTaskItem", api::AddTaskItem(kApi, kToken, u"12345678"), Method::Post,
       kApi + "/task-item?token=t0k3n&pid=12345678", ""},
      {"ListTaskItems today", api::ListTaskItems(kApi, kToken, 0), Method::Get,
       kApi + "/task-items?token=t0k3n&date=0", ""},
      {"ListTaskItems earlier", api::ListTaskItems(kApi, kToken, 1), Method::Get,
       kApi + "/task-items?token=t0k3n&date=1", ""},
      {"EditTaskItem", api::EditTaskItem(kApi, kToken, u"9", u"1?2", u"中#"), Method::Post,
       kApi + "/task-item/update?token=t0k3n&id=9", "price=1%3f2&note=\xE4\xB8\xAD%23"},
      {"SetTaskItemStatus paid", api::SetTaskItemStatus(kApi, kToken, u"9", u"1"), Method::Get,
       kApi + "/task-item/update?token=t0k3n&id=9&status=1", ""},
      {"SetTaskItemStatus delete", api::SetTaskItemStatus(kApi, kToken, u"9", u"99"), Method::Get,
       kApi + "/task-item/update?token=t0k3n&id=9&status=99", ""},
      {"SendChat", api::SendChat(kApi, kToken, u"你好&?=", u"a&b", u"7"), Method::Post,
       kApi + "/chat?token=t0k3n",
       "Content=\xE4\xBD\xA0\xE5\xA5\xBD%26%3f%3d&Receiver=a&b&RelateTask=7"},
      {"GetMessages", api::GetMessages(kApi, kToken), Method::Get,
       kApi + "/get-message?token=t0k3n", ""},
      {"GetVersionInfo", api::GetVersionInfo(kUpdate), Method::Get, kUpdate + "/version.xml", ""},
  };
  for (const FormCase& c : cases) {
    // All rows share the three checks below, so without the trace a failure would not say which
    // row it came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request.method, c.method);
    EXPECT_EQ(c.request.url, c.url);
    EXPECT_EQ(c.request.body, c.body);
  }
}

// This function gives a bare URL instead of a Request, so it has no row in the table above.
TEST(ServiceApiTest, DownloadMainProgramUrlIsUnderTheUpdateBase) {
  EXPECT_EQ(api::DownloadMainProgramUrl(kUpdate), kUpdate + "/files/main.exe");
}

}  // namespace
}  // namespace korvana
