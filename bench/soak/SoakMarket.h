#pragma once

// What the simulated members share: the service, the clock of the run, the record of every
// request and chat message, who is who, and when to stop.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ChatLedger.h"
#include "RequestLog.h"
#include "SoakOptions.h"
#include "net/ServiceApi.h"

namespace korvana::soak {

// A demo member who does not take chat, and a task of theirs: chat to them is refused.
struct MemberWithoutChat {
  std::u16string id, taskId;
};

class SoakMarket {
 public:
  explicit SoakMarket(const SoakOptions& options);

  const SoakOptions& Options() const { return options_; }
  const std::string& Api() const { return options_.apiBase; }
  RequestLog& Log() { return log_; }
  ChatLedger& Ledger() { return ledger_; }
  double Seconds() const;

  // Performs the request, times it and records it under `kind`. Returns the status.
  int Call(const std::string& kind, const Request& request, std::string& answer,
           const Expectation& expected = {});
  // Records a 200 whose answer could not be read as a failure of its own.
  void RecordUnreadable(const std::string& kind);

  // One more member publishes `count` tasks before the load; false when that failed.
  bool SeedHall(int count);

  // Looks for the demo member without chat among the first members; false when there is none.
  bool FindMemberWithoutChat();
  const std::optional<MemberWithoutChat>& WithoutChat() const { return withoutChat_; }

  void RegisterMember(int index, const std::u16string& id);
  std::optional<std::u16string> IdOf(int index) const;

  // The load runs until StopSending; then the members poll on until Drained.
  void StopSending() { stopSending_ = true; }
  bool SendingStopped() const { return stopSending_; }
  void FinishedSending() { --stillSending_; }
  int StillSending() const { return stillSending_; }
  void SetDrained() { drained_ = true; }
  bool Drained() const { return drained_; }

  // Sleeps until `when`, or less once the load stops, in short steps.
  void SleepUntil(std::chrono::steady_clock::time_point when) const;

 private:
  const SoakOptions options_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  RequestLog log_;
  ChatLedger ledger_;
  std::optional<MemberWithoutChat> withoutChat_;
  mutable std::mutex idsLock_;
  std::map<int, std::u16string> ids_;
  std::atomic<bool> stopSending_{false};
  std::atomic<int> stillSending_;
  std::atomic<bool> drained_{false};
};

}  // namespace korvana::soak
