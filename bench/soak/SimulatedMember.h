#pragma once

// One member of the soak, on a thread of its own, doing what a member does with the client:
// signs up, logs in, polls for messages every two seconds and reports presence every twenty,
// and in between browses the hall with filters, publishes, manages task items and chats with
// a partner. Now and then it makes a request that must fail, as members do.

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "SoakMarket.h"

namespace korvana::soak {

class SimulatedMember {
 public:
  SimulatedMember(SoakMarket& market, int index);

  // The whole life of the member: until the load stops, then polling until the market is
  // drained.
  void Run();

 private:
  using Clock = std::chrono::steady_clock;

  bool SignUp();
  bool LogIn();
  bool FindOwnTask();
  void Live();
  void Drain();

  void Poll();
  void ReportPresence();
  void DoSomething();

  void BrowseHall();
  void OpenTask(const TaskRecord& task);
  void ChatWithPartner();
  void AddTaskItem();
  void LoadItems();
  void ChangeItemStatus();
  void EditItem();
  void Publish();
  void LookAtProfile();
  void FailOnPurpose();

  int Call(const std::string& kind, const Request& request, const Expectation& expected = {});
  int Pick(int count);
  std::u16string PickOf(const std::vector<std::u16string>& values);

  SoakMarket& market_;
  const int index_;
  const int partner_;
  const std::u16string account_;
  const std::u16string password_;
  std::mt19937 random_;
  std::string answer_;
  std::string token_;
  std::u16string id_;
  std::u16string ownTask_;
  std::vector<std::u16string> hallTasks_;
  std::vector<std::u16string> items_;
  int messagesSent_ = 0;
};

}  // namespace korvana::soak
