#include <utility>

#include "app/CKorvanaDlg.h"
#include "app/OnlinePoller.h"
#include "net/AnswerReaders.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {
namespace {

constexpr std::u16string_view kNobody = u"未登录";

// "Korvana - 在线 %s 人，当前登录帐号: %s"
std::u16string FormatTitle(std::u16string_view count, std::u16string_view account) {
  std::u16string title = u"Korvana - 在线 ";
  title += count;
  title += u" 人，当前登录帐号: ";
  title += account;
  return title;
}

}  // namespace

void CKorvanaDlg::RegisterPolling() {
  OnMessage(UM_ONLINE_COUNT_READY, [this](ui::WParam, ui::LParam) { return OnOnlineCountReady(); });
}

void CKorvanaDlg::StartOnlinePoller() { OnlinePoller::Start(*this, Settings().apiBaseUrl); }

void CKorvanaDlg::StoreOnlineCountAnswer(std::string answer) {
  std::lock_guard guard(onlineCountLock_);
  onlineCountAnswer_ = std::move(answer);
}

// The count is shown as the service wrote it, letters included; an answer without a root
// element (the initial "0", an empty body) gives an empty count.
ui::LResult CKorvanaDlg::OnOnlineCountReady() {
  std::string answer;
  {
    std::lock_guard guard(onlineCountLock_);
    answer = onlineCountAnswer_;
  }
  std::u16string count = ReadRootText(answer).value_or(u"");
  std::u16string account = Session::Instance().UserName();
  SetTitle(FormatTitle(count, account.empty() ? kNobody : std::u16string_view(account)));
  return 0;
}

}  // namespace korvana
