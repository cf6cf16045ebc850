#pragma once

// The store's events applied to what this process keeps in memory of the database: the mail
// marks and the session cache.

#include <cstdint>
#include <string_view>

#include "service/api/MailMarks.h"
#include "service/api/SessionCache.h"
#include "service/store/Store.h"

namespace korvana::service {

class StoreWatch final : public StoreEvents {
 public:
  StoreWatch(MailMarks& mail, SessionCache& sessions) : mail_(mail), sessions_(sessions) {}

  void MailArrived(std::int64_t member) override { mail_.Raise(member); }
  void SessionEnded(std::string_view tokenDigest) override { sessions_.Forget(tokenDigest); }
  void Hearing(bool hearing) override {
    mail_.Hearing(hearing);
    sessions_.Hearing(hearing);
  }

 private:
  MailMarks& mail_;
  SessionCache& sessions_;
};

}  // namespace korvana::service
