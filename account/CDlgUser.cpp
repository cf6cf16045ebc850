#include "account/CDlgUser.h"

#include <string>

#include "app/AppSettings.h"
#include "res/CDlgUserTemplate.h"

namespace korvana {

CDlgUser::CDlgUser() : ui::Window(kCDlgUserTemplate) {}

void CDlgUser::OnInitDialog() {
  std::u16string label = Text(kCDlgUserSupportLabel);
  SetText(kCDlgUserSupportLabel, label + Settings().supportQq);
}

}  // namespace korvana
