#pragma once

// The task hall as the member sees it: a page inside the recording main window (PageFixture).

#include <QString>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "tasks/CDlgRoom.h"
#include "tasks/TaskHallGrid.h"
#include "tests/tasks/PageFixture.h"

namespace korvana::test {

// The page with its timer hook reachable, so a test need not wait a minute for it.
class HallPage : public CDlgRoom {
 public:
  using CDlgRoom::OnTimer;
};

// What the chat-disabled dialog showed.
struct NoChatShown {
  QString qq;
  bool readOnly = false;
};

class HallFixture : public PageFixture {
 protected:
  void TearDown() override;

  // Shows the main window with the task hall in it, talking to apiBase, and waits for the load
  // the page starts by itself.
  void OpenHall(const std::string& apiBase);
  // Waits until `count` loads in all have ended (each ends with UM_HIDE_WAIT).
  [[nodiscard]] bool WaitForLoads(int count);
  int LoadsEnded() const { return main_.Count("hide"); }

  void TypeInFilter(const QString& keys);
  void ClickContact(int row);
  // Clicks the row's contact button; the chat-disabled dialog it opens, if any, is read and
  // closed with its button. Nothing when no such dialog came.
  std::optional<NoChatShown> ClickContactReadingNoChat(int row);

  ui::ReportGrid& Grid() { return room_.Grid(CDlgRoomIds::kGrid); }
  QTableView* GridView() const;
  // The texts of one column from the top row down.
  std::vector<std::u16string> ColumnTexts(int column);

  HallPage room_;
};

}  // namespace korvana::test
