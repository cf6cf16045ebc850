/*
 * Drives the grid with simulated mouse and key events and checks what it reports through its
 * callbacks. The button tests press and release on the button cells of three rows and collect each
 * reported click. The editing tests use a smaller grid of their own, open the in-place editor with
 * a double click and record the value changes. Committing and closing an editor goes through the
 * event queue, so those tests wait for the editor to close before they look at the result.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "GridFixture.h"

namespace {

class GridButtonTest : public GridFixture {
 protected:
  void SetUp() override {
    AddColumns();
    for (const char16_t* user : {u"u0", u"u1", u"u2"}) grid_->AddRecord(Record(user, u"9"));
    grid_->Populate();
    grid_->OnButtonClick([this](const ui::GridButtonClick& click) { clicks_.push_back(click); });
  }

  // A point inside the 80-pixel contact button of a row.
  QPoint OnButton(int row) const {
    // Column 4 holds the button in the fixture's records. The button starts at the left edge of
    // the cell, so 40 pixels in is the middle of its 80.
    QRect cell = CellRect(row, 4);
    return QPoint(cell.left() + 40, cell.center().y());
  }

  std::vector<ui::GridButtonClick> clicks_;
};

TEST_F(GridButtonTest, ReleaseOverButtonReportsRowItemButtonAndScreenPoint) {
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnButton(1));

  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0].row, 1);
  EXPECT_EQ(clicks_[0].item, 4);
  EXPECT_EQ(clicks_[0].button, 0);
  // The click is reported in screen coordinates, so the viewport point that was clicked has to be
  // mapped before comparing.
  QPoint screen = Viewport()->mapToGlobal(OnButton(1));
  EXPECT_EQ(clicks_[0].screen, (ui::Point{screen.x(), screen.y()}));
  EXPECT_EQ(grid_->ItemText(clicks_[0].row, 6), u"id-u1");
  // The press belonged to the button: the window selects the row itself if it wants to.
  EXPECT_FALSE(grid_->IsRowSelected(1));
}

// Both ends of the first gesture lie on a button, but on those of rows 0 and 2, so it counts for
// neither. The proper click at the end shows that an abandoned press leaves nothing behind that
// would block or double the next one.
TEST_F(GridButtonTest, NothingIsReportedWithoutPressAndReleaseOnTheButton) {
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, OnButton(0));
  QTest::mouseMove(Viewport(), OnButton(2));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, OnButton(2));
  EXPECT_TRUE(clicks_.empty()) << "released over another row's button";

  QRect cell = CellRect(0, 4);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 90, cell.center().y()));
  EXPECT_TRUE(clicks_.empty()) << "right of the 80-pixel button, still in its cell";

  QTest::mouseClick(Viewport(), Qt::RightButton, {}, OnButton(0));
  EXPECT_TRUE(clicks_.empty()) << "right button";

  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnButton(0));
  EXPECT_EQ(clicks_.size(), 1u) << "a proper click after all that";
}

TEST_F(GridButtonTest, ButtonFollowsTheRowAfterASort) {
  grid_->SortBy(0, /*ascending=*/false);  // u2, u1, u0
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnButton(0));
  ASSERT_EQ(clicks_.size(), 1u);
  // The reported row is the row on screen, not the order of adding: row 0 now holds u2, and
  // ItemText reads by the same index.
  EXPECT_EQ(grid_->ItemText(clicks_[0].row, 6), u"id-u2");
}

TEST_F(GridButtonTest, RightButtonPressReportsRowUnderIt) {
  std::vector<int> rows;
  grid_->OnRightButtonDown([&](int row, ui::Point) { rows.push_back(row); });
  QTest::mousePress(Viewport(), Qt::RightButton, {}, CellCentre(2, 1));
  QTest::mouseRelease(Viewport(), Qt::RightButton, {}, CellCentre(2, 1));
  // Five pixels above the bottom of the viewport is below the three rows, which the callback
  // reports as row -1.
  QTest::mousePress(Viewport(), Qt::RightButton, {}, QPoint(20, Viewport()->height() - 5));
  QTest::mouseRelease(Viewport(), Qt::RightButton, {}, QPoint(20, Viewport()->height() - 5));
  EXPECT_EQ(rows, (std::vector<int>{2, -1}));

  // RowAt takes a point in the grid widget's coordinates, while CellCentre gives one in the
  // viewport's, so the point is mapped first.
  QPoint inGrid = Viewport()->mapTo(grid_->Widget(), CellCentre(1, 0));
  EXPECT_EQ(grid_->RowAt({inGrid.x(), inGrid.y()}), 1);
}

// The task management page: editable price and note, read-only publisher.
class GridEditTest : public GridFixture {
 protected:
  void SetUp() override {
    grid_->SetAllowEdit(true);
    grid_->SetMultipleSelection(false);
    grid_->AddColumn({u"发布人", 200});
    grid_->SetColumnEditable(0, false);
    grid_->AddColumn({u"价格", 200});
    grid_->AddColumn({u"要求", 400});
    for (const char16_t* price : {u"10", u"20"}) {
      grid_->AddRecord(
          {ui::GridItem::Text(u"owner"), ui::GridItem::Text(price), ui::GridItem::Text(u"note")});
    }
    grid_->Populate();
    grid_->OnValueChanged([this](int row, int column, const std::u16string& text) {
      changes_.push_back({row, column, text});
      // Read inside the callback, so that a test can check that the edited row is already the
      // focused one when the change is reported.
      focusedAtChange_ = grid_->FocusedRow();
    });
    // Editor() goes by the application's focus widget, and there is none unless a window is
    // active. A failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Null when nothing has the focus or when the focus is on something other than a line edit.
  QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
  // The in-place editor, focused or not, while one is open.
  QLineEdit* OpenEditor() const {
    for (QLineEdit* editor : Viewport()->findChildren<QLineEdit*>()) {
      // A closed editor may remain a child of the viewport until its deferred deletion, so only a
      // visible one counts as open.
      if (editor->isVisible()) return editor;
    }
    return nullptr;
  }
  // The delegate commits and closes its editor through the event queue.
  bool EditorClosed() const {
    // Runs the event loop until the editor is gone, for at most 10 seconds, and returns false if
    // it is still open then.
    return QTest::qWaitFor([this] { return OpenEditor() == nullptr; }, 10000);
  }

  struct Change {
    int row;
    int column;
    std::u16string text;
    friend bool operator==(const Change&, const Change&) = default;
  };
  std::vector<Change> changes_;
  // Starts at a value no row has, so it cannot pass for a focused row before a change has been
  // reported.
  int focusedAtChange_ = -2;
};

TEST_F(GridEditTest, DoubleClickEditsAndCommitReportsTheNewValue) {
  DoubleClick(CellCentre(1, 1));
  QLineEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "20");
  editor->setText("5&10=?");
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(EditorClosed());

  // Exactly one change is expected, with the text as typed: characters such as & and ? are not
  // escaped.
  EXPECT_EQ(changes_, (std::vector<Change>{{1, 1, u"5&10=?"}}));
  EXPECT_EQ(grid_->ItemText(1, 1), u"5&10=?");
  EXPECT_EQ(focusedAtChange_, 1);
}

TEST_F(GridEditTest, UnchangedOrCancelledEditReportsNothing) {
  DoubleClick(CellCentre(0, 2));
  ASSERT_NE(Editor(), nullptr);
  QTest::keyClick(Editor(), Qt::Key_Return);
  // The first editor must be gone before the next double click, and a wrongly reported change
  // would have arrived by then.
  ASSERT_TRUE(EditorClosed());

  DoubleClick(CellCentre(0, 2));
  ASSERT_NE(Editor(), nullptr);
  Editor()->setText("typed then dropped");
  QTest::keyClick(Editor(), Qt::Key_Escape);
  ASSERT_TRUE(EditorClosed());

  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(grid_->ItemText(0, 2), u"note");
}

TEST_F(GridEditTest, SingleClickSelectsAndFocusesButEditsNothing) {
  std::vector<int> focused;
  grid_->OnFocusedRowChanged([&](int row) { focused.push_back(row); });
  // Twice (QTest keeps two clicks apart), so that the second lands on a selected row.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellCentre(1, 1));
  QApplication::processEvents();

  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(grid_->FocusedRow(), 1);
  EXPECT_TRUE(grid_->IsRowSelected(1));
  // Only the first click moves the focus. The second lands on the row that already has it and is
  // not reported again.
  EXPECT_EQ(focused, (std::vector<int>{1}));
}

TEST_F(GridEditTest, ReadOnlyColumnNeverOpensTheEditor) {
  DoubleClick(CellCentre(0, 0));
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(OpenEditor(), nullptr);
}

// Column 1 is editable in itself, but the setting for the whole grid takes precedence.
TEST_F(GridEditTest, NothingIsEditableWhileTheGridDisallowsEditing) {
  grid_->SetAllowEdit(false);
  DoubleClick(CellCentre(0, 1));
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridEditTest, OneRowAtATimeCanBeSelected) {
  grid_->SelectRow(0);
  // With multiple selection a Ctrl+click would add row 1 to the selection. Here it moves the
  // selection from row 0 to row 1.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(1, 1));
  EXPECT_TRUE(grid_->IsRowSelected(1));
  EXPECT_FALSE(grid_->IsRowSelected(0));
}

}  // namespace
