#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace korvana {

// Registration of a new member: account (an 11-digit phone number), password twice, QQ number and
// shop page. Run modally from the login window; on success it tells the member to log in and
// closes. The request runs on the user-interface thread, which waits for its answer.
class CDlgSignUp : public ui::Window {
 public:
  CDlgSignUp();

 protected:
  // "注册", also Enter in any field.
  void OnOk() override;

 private:
  void ReadFields();
  bool FieldsAreAcceptable();
  void ReportStatus(int status);

  std::u16string password_;
  std::u16string account_;
  std::u16string confirmation_;
  std::u16string qq_;
  std::u16string shopPage_;
};

}  // namespace korvana
