#pragma once

#include <map>
#include <string>

#include "platform/ui/Window.h"
#include "session/Messages.h"

namespace korvana {

// Registration of a new member: account (an 11-digit phone number), password twice, QQ number and
// shop page. Run modally from the login window; on success it tells the member to log in and
// closes.
//
// The request runs on a worker, which posts kAnsweredMessage back; meanwhile "注册" is disabled
// and the dialog can still be closed. An answer counts only for the request the dialog waits for
// in its current opening. One that comes after Esc or the close box, or after the dialog was
// opened again, is dropped without a word when it is a failure; an account it made is still
// reported, in a box of its own that names it. The worker reaches the dialog through its
// handle; once the dialog object is gone the answer goes nowhere.
class CDlgSignUp : public ui::Window {
 public:
  // Posted by the worker; wParam: the request's number, lParam: the HTTP status (0: none).
  static constexpr unsigned kAnsweredMessage = kUserMessageBase + 152;

  CDlgSignUp();

 protected:
  void OnInitDialog() override;
  // "注册", also Enter in any field.
  void OnOk() override;
  // Esc and the close box, also while a request runs: its answer is then dropped.
  void OnCancel() override;

 private:
  void ReadFields();
  bool FieldsAreAcceptable();
  ui::LResult OnAnswered(ui::WParam request, int status);
  void ReportStatus(int status);
  void ReportLateSignUp(const std::u16string& account);

  std::u16string password_;
  std::u16string account_;
  std::u16string confirmation_;
  std::u16string qq_;
  std::u16string shopPage_;

  // UI thread only. The number of the last request started, and of the one whose answer the
  // dialog waits for (0: none).
  ui::WParam lastRequest_ = 0;
  ui::WParam awaited_ = 0;
  // UI thread only: the account each request still out would make, by the request's number.
  std::map<ui::WParam, std::u16string> sentAccounts_;
};

}  // namespace korvana
