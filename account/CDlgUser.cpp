#include "account/CDlgUser.h"

#include <optional>
#include <string>

#include "net/AnswerReaders.h"
#include "res/CDlgUserTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"

namespace korvana {

using namespace CDlgUserIds;

CDlgUser::CDlgUser() : ui::Window(kCDlgUserTemplate) {
  OnPayloadMessage<std::string>(UM_DETAILS_READY,
                                [this](std::string& answer) { return ShowProfile(answer); });
}

void CDlgUser::OnInitDialog() {
  std::u16string label = Text(kSupportLabel);
  SetText(kSupportLabel, label + Settings().supportQq);
}

// Only what the answer holds is written: a field it lacks, or an answer that is no XML at all
// (a failed request gives an empty answer), keeps what the page showed.
ui::LResult CDlgUser::ShowProfile(const std::string& answer) {
  std::optional<ProfileAnswer> profile = ReadProfileAnswer(answer);
  if (!profile || !profile->anyChild) return 0;
  if (profile->username) {
    SetText(kAccountField, *profile->username);
    SetText(kPhoneField, *profile->username);  // the account is the verified phone number
  }
  if (profile->shopUrl) ShowShop(*profile->shopUrl);
  if (profile->qqAccount) SetText(kQqField, *profile->qqAccount);
  SetText(kBalanceField, u"0");
  return 0;
}

// Caption and target alike; the link opens it as http:// when it has no scheme, and nothing but
// http and https at all.
void CDlgUser::ShowShop(const std::u16string& shopUrl) {
  SetText(kShopLink, shopUrl);
  SetLinkTarget(kShopLink, shopUrl);
}

}  // namespace korvana
