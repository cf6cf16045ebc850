#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// Shown instead of a chat window when the publisher has switched chat off: the publisher's QQ
// number in a read-only field, to be selected and copied. "关闭窗口", Esc and the close box end it.
class CDlgNoChat : public ui::Window {
 public:
  CDlgNoChat();

  // Before the dialog runs.
  void SetQqNumber(std::u16string qqNumber);

 protected:
  void OnInitDialog() override;

 private:
  std::u16string qqNumber_;
};

}  // namespace korvana
