/*
 * Keeps the QQ number handed over beforehand and puts it into its field once the dialog is
 * initialised.
 */
#include "chat/CDlgNoChat.h"

#include <utility>

#include "res/CDlgNoChatTemplate.h"

namespace korvana {

using namespace CDlgNoChatIds;

CDlgNoChat::CDlgNoChat() : ui::Window(kCDlgNoChatTemplate) {}

void CDlgNoChat::SetQqNumber(std::u16string qqNumber) { qqNumber_ = std::move(qqNumber); }

void CDlgNoChat::OnInitDialog() { SetText(kQqField, qqNumber_); }

}  // namespace korvana
