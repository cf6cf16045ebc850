#include <utility>

#include "app/CKorvanaDlg.h"
#include "app/OnlinePoller.h"
#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "platform/ui/Worker.h"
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

void CKorvanaDlg::StartOnlinePoller() {
  OnlinePoller::Start(Ref(), onlineCount_, Settings().apiBaseUrl);
}

// The count is shown as the service wrote it, letters included; an answer without a root
// element (the initial "0", an empty body) gives an empty count.
ui::LResult CKorvanaDlg::OnOnlineCountReady() {
  const std::string answer = onlineCount_->Copy();
  std::u16string count = ReadRootText(answer).value_or(u"");
  std::u16string account = Session::Instance().UserName();
  SetTitle(FormatTitle(count, account.empty() ? kNobody : std::u16string_view(account)));
  return 0;
}

// Once after the login: the member's own profile, handed to the personal centre, which shows it.
// The status is not looked at: the page shows what it can of any answer.
void CKorvanaDlg::StartProfileFetch() {
  ui::StartWorker(
      [page = user_.Ref(), apiBase = Settings().apiBaseUrl, token = Session::Instance().Token()] {
        std::string answer;
        Perform(api::GetProfile(apiBase, token), answer);
        page.SendWith(UM_DETAILS_READY, std::move(answer));
      });
}

}  // namespace korvana
