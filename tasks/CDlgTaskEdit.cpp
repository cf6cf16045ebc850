#include "tasks/CDlgTaskEdit.h"

#include "res/CDlgTaskEditTemplate.h"

namespace korvana {

using namespace CDlgTaskEditIds;

CDlgTaskEdit::CDlgTaskEdit() : ui::Window(kCDlgTaskEditTemplate) {}

// The main window writes the member's name here once the login succeeds.
void CDlgTaskEdit::OnInitDialog() { SetText(kPublisherField, u"你还未登录."); }

}  // namespace korvana
