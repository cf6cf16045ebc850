/*
 * Gives the simulated members one shared place for timed requests, ids and stop signals. Requests
 * made here go through Call, which files status and duration in the log; the readers then turn the
 * answer text into records. Seeding and the search for the member without chat are built from such
 * calls. The id map has its own mutex, while the stop flags are atomics that SleepUntil polls.
 */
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
  // Seconds() is read after the request, so the entry carries the time it ended, not the time it
  // began.
  log_.Record(kind, expected, status, std::chrono::steady_clock::now() - began, Seconds());
  return status;
}

void SoakMarket::RecordUnreadable(const std::string& kind) {
  // Call has already logged the 200 under the plain kind; the suffix and the status -1 keep this
  // failure apart from it.
  log_.Record(kind + " answer", {}, -1, {}, Seconds());
}

bool SoakMarket::SeedHall(int count) {
  const std::string kind = "PublishTask (seed)";
  // One below the first member's number, 16999999999 by default, so it stays clear of numbers
  // counted up from there.
  const std::u16string account = Utf8ToWide(std::to_string(options_.firstAccount - 1));
  const std::u16string password = u"seedpw";
  std::string answer;
  if (count == 0) return true;
  if (Call("SignUp (seed)", api::SignUp(Api(), account, password, u"1", u"x"), answer) != 200 ||
      Call("LogIn (seed)", api::LogIn(Api(), account, password), answer) != 200) {
    return false;
  }
  const auto login = ReadLoginAnswer(answer);
  if (!login) return false;
  const std::u16string prices[] = {u"50", u"99,188", u"120,150", u"30,50,99", u"188"};
  for (int i = 0; i < count; ++i) {
    const std::u16string note = u"长期合作：店铺第" + Utf8ToWide(std::to_string(i + 1)) +
                                u"批新品需要拍摄主图、白底图和详情页，样品寄出，按件计费。";
    if (Call(kind, api::PublishTask(Api(), login->token, prices[i % 5], note), answer) != 200) {
      return false;
    }
  }
  return true;
}

bool SoakMarket::FindMemberWithoutChat() {
  std::string answer;
  for (int id = 1; id <= kDemoIdsLookedAt; ++id) {
    const std::u16string text = Utf8ToWide(std::to_string(id));
    // An id that cannot be fetched is passed over, but once the member is found, a failure below
    // ends the search.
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
  // The ledger learns the id first, so whoever gets it from IdOf finds it registered there.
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
  // A sleep begun during the load ends when sending stops. One begun afterwards must ignore that
  // flag, or the polling while draining would run without pauses.
  const bool wasSending = !stopSending_;
  while (std::chrono::steady_clock::now() < when) {
    if (wasSending && stopSending_) return;
    if (drained_) return;
    // With 450 ms left the steps are 200, 200 and 50 ms, so a changed flag is noticed after about
    // one step.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kStep, when - std::chrono::steady_clock::now()));
  }
}

}  // namespace korvana::soak
