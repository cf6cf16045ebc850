#pragma once

// The events of one connection, told to the watcher once they are committed: at once for a
// statement outside a transaction, at the commit for one inside, never for one rolled back.
// Telling a change before its commit would let a reader that heard of it look and miss it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/store/Store.h"

namespace korvana::service {

class CommittedEvents {
 public:
  void Watch(StoreEvents* events) { events_ = events; }

  void MailArrived(std::int64_t member, bool inTransaction) {
    if (events_ == nullptr) return;
    if (inTransaction) {
      mail_.push_back(member);
    } else {
      events_->MailArrived(member);
    }
  }
  void SessionEnded(std::string_view tokenDigest, bool inTransaction) {
    if (events_ == nullptr) return;
    if (inTransaction) {
      sessions_.emplace_back(tokenDigest);
    } else {
      events_->SessionEnded(tokenDigest);
    }
  }

  void Committed() {
    if (events_ == nullptr) return;
    const std::vector<std::int64_t> mail = std::exchange(mail_, {});
    const std::vector<std::string> sessions = std::exchange(sessions_, {});
    for (const std::int64_t member : mail) events_->MailArrived(member);
    for (const std::string& digest : sessions) events_->SessionEnded(digest);
  }
  void RolledBack() noexcept {
    mail_.clear();
    sessions_.clear();
  }

 private:
  StoreEvents* events_ = nullptr;
  std::vector<std::int64_t> mail_;
  std::vector<std::string> sessions_;
};

}  // namespace korvana::service
