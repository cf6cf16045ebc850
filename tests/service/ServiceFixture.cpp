#include "tests/service/ServiceFixture.h"

#include <cstdlib>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"

namespace korvana::service::test {

std::time_t ServiceFixture::Noon() {
  std::time_t when = 0;
  Clock::ParseLocal("2024-05-20 12:00:00", when);
  return when;
}

void ServiceFixture::SetUp() { clock.Freeze(Noon()); }

void ServiceFixture::TearDown() { StopService(); }

void ServiceFixture::StartService(bool demo) {
  korvana::test::ServiceSetup setup;
  setup.demo = demo;
  setup.folder = folder;
  setup.releaseFolder = releaseFolder;
  setup.limits = limits;
  setup.api = settings;
  setup.passwordCost = passwordCost;
  host_ = std::make_unique<korvana::test::InProcessService>(setup, &clock);
  apiHostPort = host_->ApiHostPort();
  api = host_->ApiUrl();
  update = host_->UpdateUrl();
}

void ServiceFixture::StopService() { host_.reset(); }

int ServiceFixture::Call(const Request& request, std::string& answer) {
  return Perform(request, answer);
}

int ServiceFixture::Status(const Request& request) {
  std::string answer;
  return Perform(request, answer);
}

std::string ServiceFixture::Answer(const Request& request) {
  std::string answer;
  const int status = Perform(request, answer);
  EXPECT_EQ(status, 200) << request.url;
  return answer;
}

TestMember ServiceFixture::NewMember(const std::u16string& account, const std::u16string& password,
                                     const std::u16string& qq, const std::u16string& shopUrl) {
  TestMember member{account, password, {}, {}};
  EXPECT_EQ(Status(api::SignUp(api, account, password, qq, shopUrl)), 200);
  const auto login = ReadLoginAnswer(Answer(api::LogIn(api, account, password)));
  EXPECT_TRUE(login.has_value());
  if (login) {
    member.token = login->token;
    member.id = login->id;
  }
  return member;
}

std::u16string ServiceFixture::Publish(const TestMember& owner, const std::u16string& price,
                                       const std::u16string& note) {
  EXPECT_EQ(Status(api::PublishTask(api, owner.token, price, note)), 200);
  const auto tasks = ReadTaskList(Answer(api::ListTasks(api, u"")));
  if (!tasks || tasks->empty()) {
    ADD_FAILURE() << "the hall is empty after publishing";
    return {};
  }
  return tasks->front().id;
}

}  // namespace korvana::service::test
