#include "account/CDlgUser.h"

#include <string>

#include "res/CDlgUserTemplate.h"
#include "session/AppSettings.h"

namespace korvana {

CDlgUser::CDlgUser() : ui::Window(kCDlgUserTemplate) {}

void CDlgUser::OnInitDialog() {
  std::u16string label = Text(CDlgUserIds::kSupportLabel);
  SetText(CDlgUserIds::kSupportLabel, label + Settings().supportQq);
}

}  // namespace korvana
