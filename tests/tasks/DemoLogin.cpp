/*
 * Logs in over HTTP and stores token, member id and account in the Session only after a 200 answer
 * with a token, so a failed login leaves the Session untouched.
 */
#include "tests/tasks/DemoLogin.h"

#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "session/Session.h"

namespace korvana::test {

bool LogInAsDemoMember(const std::string& apiBase, const std::u16string& account) {
  std::string answer;
  if (Perform(api::LogIn(apiBase, account, kDemoPassword), answer) != 200) return false;
  std::optional<LoginAnswer> login = ReadLoginAnswer(answer);
  if (!login || login->token.empty()) return false;
  Session::Instance().SetLogin(login->token, login->id, account);
  return true;
}

}  // namespace korvana::test
