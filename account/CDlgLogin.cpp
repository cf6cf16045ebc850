#include "account/CDlgLogin.h"

#include "res/CDlgLoginTemplate.h"

namespace korvana {

CDlgLogin::CDlgLogin() : ui::Window(kCDlgLoginTemplate) {}

}  // namespace korvana
