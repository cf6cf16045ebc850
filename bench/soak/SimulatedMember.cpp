#include "SimulatedMember.h"

#include <algorithm>
#include <thread>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"

namespace korvana::soak {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollPeriod = 2s;
constexpr auto kPresencePeriod = 20s;
// Members start over this long, so the sign-ups do not all come in the same second.
constexpr auto kStartSpread = 20s;
// Between two things a member does by hand.
constexpr int kShortestPauseMs = 2000;
constexpr int kLongestPauseMs = 8000;

// What members type into the filter; no simulated task has the price 208, which the real
// clients filter for to find their own demo task.
const std::vector<std::u16string> kFilters = {u"", u"50", u"99", u"188", u"120", u"30"};
const std::vector<std::u16string> kPrices = {u"50", u"99,188", u"120,150", u"30,50,99", u"188"};
const std::vector<std::u16string> kStatuses = {u"0", u"1", u"2"};

int PartnerOf(int index, int members) {
  const int partner = index ^ 1;
  return partner < members ? partner : index - 1;
}

std::u16string AccountOf(const SoakOptions& options, int index) {
  return Utf8ToWide(std::to_string(options.firstAccount + index));
}

std::u16string Note(int index, int number) {
  return u"第" + Utf8ToWide(std::to_string(number)) + u"号：店铺" +
         Utf8ToWide(std::to_string(index)) +
         u"上新，需要拍摄主图和详情页图片，白底图加场景图，a=b&c 100%，三天内交图。";
}

}  // namespace

SimulatedMember::SimulatedMember(SoakMarket& market, int index)
    : market_(market),
      index_(index),
      partner_(PartnerOf(index, market.Options().members)),
      account_(AccountOf(market.Options(), index)),
      password_(u"soak&pass%" + Utf8ToWide(std::to_string(index))),
      random_(static_cast<unsigned>(index) * 7919u + 17u) {}

void SimulatedMember::Run() {
  const auto start = Clock::now() + kStartSpread * index_ / market_.Options().members;
  market_.SleepUntil(start);
  if (!market_.SendingStopped() && SignUp() && LogIn() && FindOwnTask()) Live();
  market_.FinishedSending();
  if (!token_.empty()) Drain();
}

bool SimulatedMember::SignUp() {
  return Call("SignUp", api::SignUp(market_.Api(), account_, password_, u"2" + account_.substr(2),
                                    u"https://shop" + account_ + u".example.com")) == 200;
}

bool SimulatedMember::LogIn() {
  if (Call("LogIn", api::LogIn(market_.Api(), account_, password_)) != 200) return false;
  const auto login = ReadLoginAnswer(answer_);
  if (!login || login->token.empty() || login->id.empty()) {
    market_.RecordUnreadable("LogIn");
    return false;
  }
  token_ = login->token;
  id_ = login->id;
  market_.RegisterMember(index_, id_);
  return true;
}

// Publishes the task the member and its partner chat about, and learns its id from the hall.
bool SimulatedMember::FindOwnTask() {
  Publish();
  if (Call("ListTasks", api::ListTasks(market_.Api(), u"")) != 200) return false;
  const auto tasks = ReadTaskList(answer_);
  if (!tasks) {
    market_.RecordUnreadable("ListTasks");
    return false;
  }
  for (const TaskRecord& task : *tasks) {
    if (task.ownerUsername == account_) {
      ownTask_ = task.id;
      return true;
    }
  }
  return false;
}

void SimulatedMember::Live() {
  auto nextPoll = Clock::now();
  auto nextPresence = Clock::now();
  auto nextAction = Clock::now() + std::chrono::milliseconds(Pick(kLongestPauseMs));
  while (!market_.SendingStopped()) {
    const auto now = Clock::now();
    if (now >= nextPoll) {
      Poll();
      nextPoll = Clock::now() + kPollPeriod;  // the poller sleeps between cycles
    }
    if (now >= nextPresence) {
      ReportPresence();
      nextPresence = Clock::now() + kPresencePeriod;
    }
    if (now >= nextAction) {
      DoSomething();
      nextAction = Clock::now() + std::chrono::milliseconds(
                                      kShortestPauseMs + Pick(kLongestPauseMs - kShortestPauseMs));
    }
    market_.SleepUntil(std::min({nextPoll, nextPresence, nextAction}));
  }
}

// Messages may still be on their way when the load stops: poll on until the market says that
// everything arrived or that it waited long enough.
void SimulatedMember::Drain() {
  while (!market_.Drained()) {
    Poll();
    market_.SleepUntil(Clock::now() + kPollPeriod);
  }
}

void SimulatedMember::Poll() {
  if (Call("GetMessages", api::GetMessages(market_.Api(), token_)) != 200) return;
  const auto messages = ReadChatMessageList(answer_);
  if (!messages) {
    market_.RecordUnreadable("GetMessages");
    return;
  }
  for (const ChatMessageRecord& message : *messages) market_.Ledger().Received(index_, message);
}

void SimulatedMember::ReportPresence() {
  if (Call("GetOnlineCount", api::GetOnlineCount(market_.Api())) == 200 && !ReadRootText(answer_)) {
    market_.RecordUnreadable("GetOnlineCount");
  }
  Call("UpdateUser", api::UpdateUser(market_.Api(), token_));
}

void SimulatedMember::DoSomething() {
  struct Action {
    int weight;
    void (SimulatedMember::*run)();
  };
  static constexpr Action kActions[] = {
      {25, &SimulatedMember::BrowseHall},       {22, &SimulatedMember::ChatWithPartner},
      {10, &SimulatedMember::AddTaskItem},      {14, &SimulatedMember::LoadItems},
      {10, &SimulatedMember::ChangeItemStatus}, {5, &SimulatedMember::EditItem},
      {4, &SimulatedMember::Publish},           {4, &SimulatedMember::LookAtProfile},
      {3, &SimulatedMember::FailOnPurpose},
  };
  int total = 0;
  for (const Action& action : kActions) total += action.weight;
  int draw = Pick(total);
  for (const Action& action : kActions) {
    if (draw < action.weight) return (this->*action.run)();
    draw -= action.weight;
  }
}

void SimulatedMember::BrowseHall() {
  if (Call("ListTasks", api::ListTasks(market_.Api(), PickOf(kFilters))) != 200) return;
  const auto tasks = ReadTaskList(answer_);
  if (!tasks) return market_.RecordUnreadable("ListTasks");
  hallTasks_.clear();
  for (const TaskRecord& task : *tasks) {
    if (!task.id.empty()) hallTasks_.push_back(task.id);
  }
  // Now and then a member contacts a publisher: the chat window loads the task and the member.
  if (!tasks->empty() && Pick(3) == 0)
    OpenTask((*tasks)[static_cast<std::size_t>(Pick(static_cast<int>(tasks->size())))]);
}

void SimulatedMember::OpenTask(const TaskRecord& task) {
  if (Call("GetTask", api::GetTask(market_.Api(), task.id)) == 200 && !ReadTask(answer_)) {
    market_.RecordUnreadable("GetTask");
  }
  if (task.userId == u"0") return;  // the publisher does not take chat
  if (Call("GetUser", api::GetUser(market_.Api(), task.userId)) == 200 && !ReadMember(answer_)) {
    market_.RecordUnreadable("GetUser");
  }
}

void SimulatedMember::ChatWithPartner() {
  const auto partnerId = market_.IdOf(partner_);
  if (!partnerId) return;  // the partner has not logged in yet
  const int number = ++messagesSent_;
  market_.Ledger().Sending(index_, partner_, number);
  const int status = Call(
      "SendChat", api::SendChat(market_.Api(), token_, ChatLedger::Text(index_, partner_, number),
                                *partnerId, ownTask_));
  if (status != 200) market_.Ledger().Refused(index_, partner_, number);
}

void SimulatedMember::AddTaskItem() {
  if (hallTasks_.empty()) return BrowseHall();
  Call("AddTaskItem", api::AddTaskItem(market_.Api(), token_, PickOf(hallTasks_)));
}

void SimulatedMember::LoadItems() {
  if (Call("ListTaskItems", api::ListTaskItems(market_.Api(), token_, Pick(2))) != 200) return;
  const auto items = ReadTaskItemList(answer_);
  if (!items) return market_.RecordUnreadable("ListTaskItems");
  items_.clear();
  for (const TaskItemRecord& item : *items) items_.push_back(item.id);
}

void SimulatedMember::ChangeItemStatus() {
  if (items_.empty()) return LoadItems();
  const std::size_t at = static_cast<std::size_t>(Pick(static_cast<int>(items_.size())));
  // Now and then an item is deleted; it is gone from the list the member holds too.
  const bool remove = Pick(5) == 0;
  Call("SetTaskItemStatus", api::SetTaskItemStatus(market_.Api(), token_, items_[at],
                                                   remove ? u"99" : PickOf(kStatuses)));
  if (remove) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
}

void SimulatedMember::EditItem() {
  if (items_.empty()) return LoadItems();
  Call("EditTaskItem", api::EditTaskItem(market_.Api(), token_, PickOf(items_), PickOf(kPrices),
                                         Note(index_, Pick(1000))));
}

void SimulatedMember::Publish() {
  Call("PublishTask",
       api::PublishTask(market_.Api(), token_, PickOf(kPrices), Note(index_, Pick(1000))));
}

void SimulatedMember::LookAtProfile() {
  if (Call("GetProfile", api::GetProfile(market_.Api(), token_)) == 200 &&
      !ReadProfileAnswer(answer_)) {
    market_.RecordUnreadable("GetProfile");
  }
}

// The mistakes members make, each with the status the service must answer it with. A wrong
// password is followed by the right one, as a member would, which also keeps the log-in
// throttle from counting the misses of many members against the one address they share.
void SimulatedMember::FailOnPurpose() {
  switch (Pick(6)) {
    case 0:
      Call("LogIn", api::LogIn(market_.Api(), account_, password_ + u"x"),
           {403, "a wrong password"});
      LogIn();
      break;
    case 1:
      Call("SignUp", api::SignUp(market_.Api(), account_, u"otherpw", u"1", u"x"),
           {409, "an account that exists"});
      break;
    case 2:
      Call("SignUp", api::SignUp(market_.Api(), u"1" + account_.substr(1), u"", u"1", u"x"),
           {400, "no password"});
      break;
    case 3:
      if (const auto& without = market_.WithoutChat()) {
        Call("SendChat",
             api::SendChat(market_.Api(), token_, u"在吗？", without->id, without->taskId),
             {403, "to a member who does not take chat"});
      }
      break;
    case 4:
      Call("GetTask", api::GetTask(market_.Api(), u"999999999"),
           {404, "a task that does not exist"});
      break;
    default:
      Call("ListTaskItems", api::ListTaskItems(market_.Api(), "no-such-session", 0),
           {403, "a session that does not exist"});
      break;
  }
}

int SimulatedMember::Call(const std::string& kind, const Request& request,
                          const Expectation& expected) {
  return market_.Call(kind, request, answer_, expected);
}

int SimulatedMember::Pick(int count) {
  return std::uniform_int_distribution<int>(0, count - 1)(random_);
}

std::u16string SimulatedMember::PickOf(const std::vector<std::u16string>& values) {
  return values[static_cast<std::size_t>(Pick(static_cast<int>(values.size())))];
}

}  // namespace korvana::soak
