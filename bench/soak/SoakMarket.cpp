#include "SoakMarket.h"

#include <algorithm>
#include <thread>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"

namespace korvana::soak {
namespace {

// The demo member who does not take chat.
constexpr char16_t kAccountWithoutChat[] = u"15800001111";
// The demo members are the first few ids.
constexpr int kDemoIdsLookedAt = 10;

}  // namespace

SoakMarket::SoakMarket(const SoakOptions& options)
    : options_(options), stillSending_(options.members) {}

double SoakMarket::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

int SoakMarket::Call(const std::string& kind, const Request& request, std::string& answer,
                     const Expectation& expected) {
  const auto began = std::chrono::steady_clock::now();
  const int status = Perform(request, answer);
  log_.Record(kind, expected, status, std::chrono::steady_clock::now() - began, Seconds());
  return status;
}

void SoakMarket::RecordUnreadable(const std::string& kind) {
  log_.Record(kind + " answer", {}, -1, {}, Seconds());
}

bool SoakMarket::FindMemberWithoutChat() {
  std::string answer;
  for (int id = 1; id <= kDemoIdsLookedAt; ++id) {
    const std::u16string text = Utf8ToWide(std::to_string(id));
    if (Call("GetUser", api::GetUser(Api(), text), answer) != 200) continue;
    const auto member = ReadMember(answer);
    if (!member || member->username != kAccountWithoutChat) continue;
    if (Call("ListTasks", api::ListTasks(Api(), u""), answer) != 200) return false;
    const auto tasks = ReadTaskList(answer);
    if (!tasks) return false;
    const auto theirs = std::find_if(tasks->begin(), tasks->end(), [](const TaskRecord& task) {
      return task.ownerUsername == kAccountWithoutChat;
    });
    if (theirs == tasks->end()) return false;
    withoutChat_ = MemberWithoutChat{text, theirs->id};
    return true;
  }
  return false;
}

void SoakMarket::RegisterMember(int index, const std::u16string& id) {
  ledger_.RegisterMember(index, id);
  std::lock_guard<std::mutex> guard(idsLock_);
  ids_[index] = id;
}

std::optional<std::u16string> SoakMarket::IdOf(int index) const {
  std::lock_guard<std::mutex> guard(idsLock_);
  const auto found = ids_.find(index);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

void SoakMarket::SleepUntil(std::chrono::steady_clock::time_point when) const {
  constexpr auto kStep = std::chrono::milliseconds(200);
  const bool wasSending = !stopSending_;
  while (std::chrono::steady_clock::now() < when) {
    if (wasSending && stopSending_) return;
    if (drained_) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kStep, when - std::chrono::steady_clock::now()));
  }
}

}  // namespace korvana::soak
