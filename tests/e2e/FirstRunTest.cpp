/*
 * Starts the whole client and compares the rows its task grid displays with the list the test
 * fetches from the same service itself. Both sides are reduced to Row values, so a single vector
 * comparison covers content and order. The steps inside the running client are handed to When
 * before InitInstance is called, since that call returns only once the program has ended. They
 * store what they see in locals, which are checked afterwards.
 */
#include <gtest/gtest.h>

#include "app/CDlgCheckVersion.h"
#include "app/CKorvanaApp.h"
#include "app/CKorvanaDlg.h"
#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "tasks/TaskHallGrid.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kGate = u"权限不足，请先登录再进行该操作。";

// Both builders fill this by position, so a change in the field order has to be made in RowsOf and
// TasksOfTheService as well.
struct Row {
  std::u16string publisher, price, note, time;
  friend bool operator==(const Row&, const Row&) = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// Row's namespace.
void PrintTo(const Row& row, std::ostream* out) {
  *out << WideToUtf8(row.publisher) << " | " << WideToUtf8(row.price) << " | "
       << WideToUtf8(row.time);
}

std::vector<Row> RowsOf(ui::ReportGrid& grid) {
  std::vector<Row> rows;
  for (int row = 0; row < grid.RowCount(); ++row) {
    rows.push_back({grid.ItemText(row, kHallPublisher), grid.ItemText(row, kHallPrice),
                    grid.ItemText(row, kHallNote), grid.ItemText(row, kHallTime)});
  }
  return rows;
}

std::vector<Row> TasksOfTheService(const std::string& apiUrl) {
  std::string answer;
  EXPECT_EQ(Perform(api::ListTasks(apiUrl, u""), answer), 200);
  std::vector<Row> rows;
  // An answer that cannot be read becomes an empty list here, which the test's ASSERT_FALSE then
  // stops on.
  for (const TaskRecord& task : ReadTaskList(answer).value_or(std::vector<TaskRecord>{})) {
    rows.push_back({task.ownerUsername, task.price, task.note, task.createTime});
  }
  return rows;
}

class FirstRun : public ShellTest {};

// A member starts the client against a demo service: the version matches, the main window
// opens on the task hall with the service's tasks in the service's order, the member pages ask
// for a login, and Esc ends the program.
TEST_F(FirstRun, TheTaskHallShowsTheServiceTasksAndEscEnds) {
  InProcessService& service = KeptService(DemoService());
  UseService(service.ApiUrl(), service.UpdateUrl());
  std::vector<Row> expected = TasksOfTheService(service.ApiUrl());
  // With no tasks the wait below, which needs at least one row, could not be met, and Esc would
  // not be pressed.
  ASSERT_FALSE(expected.empty());
  MessageBoxes boxes;
  auto* app = &TestScope::Keep<CKorvanaApp>();
  std::vector<Row> shown;
  bool loginShown = false;
  bool hallStillShown = false;

  When(
      [&] {
        CKorvanaDlg* window = app->MainDialog();
        // The null check comes first because the condition can be tried before the main window
        // exists.
        return window != nullptr && window->IsVisible() &&
               window->Room().Grid(CDlgRoomIds::kGrid).RowCount() > 0 &&
               !window->Loading().IsVisible();
      },
      [&] {
        CKorvanaDlg& window = *app->MainDialog();
        // The rows and both flags are taken before Esc, while the windows are still up.
        shown = RowsOf(window.Room().Grid(CDlgRoomIds::kGrid));
        window.Click(CKorvanaDlgIds::kPersonalCentreButton);
        loginShown = window.Login().IsVisible();
        hallStillShown = window.Room().IsVisible();
        QTest::keyClick(window.Widget(), Qt::Key_Escape);
      });

  EXPECT_EQ(app->InitInstance(), CDlgCheckVersion::kVersionEqual);
  EXPECT_EQ(shown, expected);
  // The whole list is compared, so a second box would fail the test as surely as a missing one.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kGate)});
  EXPECT_TRUE(loginShown);
  EXPECT_TRUE(hallStillShown);
}

}  // namespace
}  // namespace korvana::test
