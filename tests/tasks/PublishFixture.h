#pragma once

// The publish page as the member sees it: inside the recording main window (PageFixture), whose
// "接单大厅" button shows and reloads a task hall beside the page.

#include <QString>
#include <string>
#include <vector>

#include "res/CDlgTaskEditTemplate.h"
#include "tasks/CDlgTaskEdit.h"
#include "tests/tasks/HallFixture.h"
#include "tests/tasks/PageFixture.h"

namespace korvana::test {

class PublishFixture : public PageFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shows the main window with the publish page in it, talking to apiBase; the hall beside it
  // has done its first load.
  void OpenPage(const std::string& apiBase);
  void Fill(std::u16string_view price, std::u16string_view note);
  // Clicks "确定发布" and waits until the publication has been reported (the button is enabled
  // again) and, after a success, until the hall has reloaded.
  [[nodiscard]] bool Publish();
  [[nodiscard]] bool WaitUntilDone();

  std::u16string Price() const { return page_.Text(CDlgTaskEditIds::kPriceField); }
  std::u16string Note() const { return page_.Text(CDlgTaskEditIds::kRequirementField); }

  CDlgTaskEdit page_;
  HallPage room_;
};

}  // namespace korvana::test
