// service_load_seed DATABASE TASKS: a new database with TASKS tasks of realistic size from a few
// publishers, all with the password "bench". Prints one line for the loads: the session token
// of a member who publishes nothing (the GetMessages load polls as this member), the session
// token of the first publisher, the poller's member id and the id of a task of that publisher
// (the mixed load chats from the publisher to the poller about it).
// service_load_seed --free-port: prints a TCP port on 127.0.0.1 that is free right now.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "service/StoreEngines.h"
#include "service/api/PasswordHasher.h"
#include "service/api/SessionTokens.h"

namespace {

using namespace korvana::service;

int PrintFreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(
      io, {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(0)});
  std::cout << acceptor.local_endpoint().port() << std::endl;
  return EXIT_SUCCESS;
}

std::int64_t AddMember(MemberStore& members, const PasswordHasher& hasher, int number) {
  StoredMember member;
  member.username = "1380013" + std::to_string(8000 + number);
  member.passwordHash = hasher.Hash("bench");
  member.qq = std::to_string(10000000 + number);
  member.shopUrl = "https://shop" + member.qq + ".taobao.com";
  return members.Create(member).value();
}

int Seed(const std::string& path, int taskCount) {
  const auto engine = OpenStoreEngine(path);
  const auto store = engine->Connect();
  engine->Migrate(*store);
  const PasswordHasher hasher(PasswordCost::Minimal);
  MemberStore& members = store->Members();
  std::int64_t publishers[5];
  for (int i = 0; i < 5; ++i) publishers[i] = AddMember(members, hasher, i);
  const std::int64_t poller = AddMember(members, hasher, 99);
  TaskStore& tasks = store->Tasks();
  const std::time_t now = std::time(nullptr);
  const char* prices[] = {"99,188,208", "50", "120,150", "30,50,99", "188"};
  std::int64_t firstTask = 0;  // published by publishers[0]
  for (int i = 0; i < taskCount; ++i) {
    const std::string note = "第" + std::to_string(i + 1) +
                             "号任务：店铺新品上架，需要拍摄主图和详情页图片，"
                             "白底图加场景图，样品寄出，要求三天内交图。";
    const std::int64_t id =
        tasks.Publish(publishers[i % 5], prices[i % 5], note, now - (taskCount - i) * 60);
    if (i == 0) firstTask = id;
  }
  const std::string pollerToken = SessionTokens::Create();
  members.AddSession(SessionTokens::Digest(pollerToken), poller, now);
  const std::string publisherToken = SessionTokens::Create();
  members.AddSession(SessionTokens::Digest(publisherToken), publishers[0], now);
  std::cout << pollerToken << " " << publisherToken << " " << poller << " " << firstTask
            << std::endl;
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--free-port") return PrintFreePort();
  if (argc != 3) {
    std::cerr << "usage: service_load_seed DATABASE TASKS | --free-port\n";
    return 2;
  }
  try {
    return Seed(argv[1], std::atoi(argv[2]));
  } catch (const std::exception& failure) {
    std::cerr << "service_load_seed: " << failure.what() << std::endl;
    return EXIT_FAILURE;
  }
}
