// The grid without a mouse: its buttons from the keyboard and from assistive technology, Tab
// leaving it, F2 editing, the member's place across a refill, and what a screen reader is told.

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "GridFixture.h"

namespace {

// The hall's columns; rows u0, u1, u2 with a contact button, and a menu button in a ninth column.
class GridKeyboardTest : public GridFixture {
 protected:
  // The fixture's columns take indexes 0 to 7, so the one added here is column 8, which the tests
  // use for the menu button.
  void SetUp() override {
    AddColumns();
    grid_->AddColumn({u"", 60});
    for (const char16_t* user : {u"u0", u"u1", u"u2"}) grid_->AddRecord(Record(user));
    grid_->Populate();
    grid_->OnButtonClick([this](const ui::GridButtonClick& click) { clicks_.push_back(click); });
    View()->setFocus();
    // Key and focus checks need an active window: Qt reports no focused widget in an inactive one.
    // A failure here is fatal, so the test body is not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Hides the fixture's two-argument version, hence the qualified call below. The button is
  // appended last, so its position in the record matches the ninth column.
  static ui::GridRecord Record(const std::u16string& user) {
    ui::GridRecord record = GridFixture::Record(user, u"9");
    ui::GridButton menu{u"操作", 40, 0, std::nullopt, /*opensMenu=*/true};
    record.push_back(ui::GridItem::WithButton(menu));
    return record;
  }

  // Takes the model's column, counting hidden ones: the menu button is 8 here although it is the
  // sixth column shown. It moves the current cell only; the view needs the keyboard focus
  // separately.
  void FocusCell(int row, int column) {
    View()->setCurrentIndex(View()->model()->index(row, column));
  }

  // Qt keeps the interface in its own cache, so callers must not delete it.
  QAccessibleInterface* Table() const { return QAccessible::queryAccessibleInterface(View()); }

  std::vector<ui::GridButtonClick> clicks_;
};

struct KeyCase {
  const char* name;
  int column;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool presses;
};

TEST_F(GridKeyboardTest, KeysPressTheFocusedCellsButtonAsAClickWould) {
  const KeyCase cases[] = {
      {"Space on the contact button", 4, Qt::Key_Space, Qt::NoModifier, true},
      {"Return on the contact button", 4, Qt::Key_Return, Qt::NoModifier, true},
      {"keypad Enter on the contact button", 4, Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Menu key on a button that opens no menu", 4, Qt::Key_Menu, Qt::NoModifier, false},
      {"Shift+F10 on a button that opens no menu", 4, Qt::Key_F10, Qt::ShiftModifier, false},
      {"Menu key on the menu button", 8, Qt::Key_Menu, Qt::NoModifier, true},
      {"Shift+F10 on the menu button", 8, Qt::Key_F10, Qt::ShiftModifier, true},
      {"Space on the menu button", 8, Qt::Key_Space, Qt::NoModifier, true},
      {"Ctrl+Space on the contact button", 4, Qt::Key_Space, Qt::ControlModifier, false},
      {"Space on a text cell", 1, Qt::Key_Space, Qt::NoModifier, false},
      {"F10 alone on the menu button", 8, Qt::Key_F10, Qt::NoModifier, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by all cases; emptied here, it holds only what this key caused.
    clicks_.clear();
    FocusCell(2, c.column);
    QTest::keyClick(View(), c.key, c.modifiers);
    // Leaves before the checks below, which index a first click that must not exist here.
    if (!c.presses) {
      EXPECT_TRUE(clicks_.empty());
      continue;
    }
    // Exactly one click, so a key handled twice fails too. It has to be fatal because the next
    // lines read the first element.
    ASSERT_EQ(clicks_.size(), 1u);
    EXPECT_EQ(clicks_[0].row, 2);
    EXPECT_EQ(clicks_[0].item, c.column);
    EXPECT_EQ(clicks_[0].button, 0);
    // Below the button's left end, inside the cell: where a click's menu would open.
    QRect cell = CellRect(2, c.column);
    // QRect's bottom is the last pixel row, top + height - 1, so this point is still in the cell.
    // It is mapped because the click carries screen coordinates.
    QPoint corner = Viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom()));
    EXPECT_NEAR(clicks_[0].screen.x, corner.x(), 2);
    EXPECT_NEAR(clicks_[0].screen.y, corner.y(), 2);
  }
}

TEST_F(GridKeyboardTest, ArrowsMoveInsideAndTabLeavesTheGrid) {
  auto* before = new QLineEdit(window_.get());
  auto* after = new QPushButton(QStringLiteral("确定"), window_.get());
  QWidget::setTabOrder(before, View());
  QWidget::setTabOrder(View(), after);
  // Widgets added to a window that is already shown stay hidden until shown themselves, and Tab
  // skips hidden widgets.
  before->show();
  after->show();
  FocusCell(0, 0);
  View()->setFocus();

  // Down takes the cell from (0, 0) to (1, 0), Right from there to (1, 1), while the focus stays
  // in the grid.
  QTest::keyClick(View(), Qt::Key_Down);
  QTest::keyClick(View(), Qt::Key_Right);
  EXPECT_EQ(View()->currentIndex().row(), 1);
  EXPECT_EQ(View()->currentIndex().column(), 1);
  EXPECT_TRUE(View()->hasFocus());

  QTest::keyClick(View(), Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
  // Tab has moved the focus to the button, so it is put back for Backtab to start from the grid.
  View()->setFocus();
  QTest::keyClick(View(), Qt::Key_Backtab);
  EXPECT_TRUE(before->hasFocus());
}

TEST_F(GridKeyboardTest, ArrowsReachTheButtonsButNeverAHiddenColumn) {
  FocusCell(1, 3);
  QTest::keyClick(View(), Qt::Key_Right);
  EXPECT_EQ(View()->currentIndex().column(), 4);
  QTest::keyClick(View(), Qt::Key_Right);
  EXPECT_EQ(View()->currentIndex().column(), 8) << "the three id columns are hidden";
  // The click must report the model's column 8, not 5, the position among the shown columns.
  QTest::keyClick(View(), Qt::Key_Space);
  ASSERT_EQ(clicks_.size(), 1u);
  EXPECT_EQ(clicks_[0].item, 8);
}

// What a screen reader gets: the visible columns only, a named header over the buttons, button
// cells named by their captions with a press action that clicks them, after the request.
TEST_F(GridKeyboardTest, AssistiveTechnologySeesTheShownColumnsAndCanPressButtons) {
  QAccessibleInterface* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->rowCount(), 3);
  // Nine columns less the three hidden ones. The table interface leaves the header out of its row
  // count, while the child count below includes it.
  ASSERT_EQ(cells->columnCount(), 6);
  EXPECT_EQ(table->childCount(), 4 * 6) << "a header row and three rows";

  QStringList names;
  // Children run row by row, header first, so a cell's index is (row + 1) * 6 + shown column; row
  // u1 starts at 2 * 6 = 12.
  for (int i = 0; i < table->childCount(); ++i) names << table->child(i)->text(QAccessible::Name);
  EXPECT_EQ(names.mid(0, 6), (QStringList{"发布人", "价格", "要求", "时间", "联系对方", "操作"}));
  EXPECT_EQ(names.mid(12, 6),
            (QStringList{"u1", "9", "要求", "2024-05-01 10:00:00", "联系对方", "操作"}));
  for (const QString& name : names) {
    EXPECT_FALSE(name.startsWith("task-") || name.startsWith("id-") || name.startsWith("qq-"))
        << name.toStdString();
  }

  QAccessibleInterface* button = cells->cellAt(1, 4);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(table->indexOfChild(button), 2 * 6 + 4);
  QAccessibleActionInterface* actions = button->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_FALSE(cells->cellAt(1, 0)->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::pressAction()));

  // The click must arrive only after this call has returned: the list is checked while still
  // empty, then the event loop runs until the handler is called, for at most five seconds.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(clicks_.empty()) << "not inside the assistive technology's request";
  ASSERT_TRUE(QTest::qWaitFor([this] { return !clicks_.empty(); }, 5000));
  EXPECT_EQ(clicks_[0].row, 1);
  EXPECT_EQ(clicks_[0].item, 4);
}

TEST_F(GridKeyboardTest, TheFocusedCellIsTheTablesFocusedChild) {
  // Model column 8 is reported as column 5 below, since the three hidden columns before it are not
  // counted.
  FocusCell(2, 8);
  QAccessibleInterface* focused = Table()->focusChild();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->text(QAccessible::Name), "操作");
  EXPECT_TRUE(focused->state().focused);
  EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 2);
  EXPECT_EQ(focused->tableCellInterface()->columnIndex(), 5);
}

TEST_F(GridKeyboardTest, SpokenTextReplacesWhatIsReadButNotWhatIsShown) {
  // An empty result means the cell is read by its own text, as the check on column 1 shows. The
  // digit arithmetic works for rows 0 to 9 only.
  grid_->SetSpokenText([](int row, int item) {
    return item == 0 ? u"行" + std::u16string(1, char16_t(u'0' + row)) : std::u16string();
  });
  EXPECT_EQ(Table()->tableInterface()->cellAt(2, 0)->text(QAccessible::Name), "行2");
  EXPECT_EQ(Table()->tableInterface()->cellAt(2, 1)->text(QAccessible::Name), "9");
  EXPECT_EQ(grid_->ItemText(2, 0), u"u2");
}

TEST_F(GridKeyboardTest, AHiddenHeaderLeavesOnlyTheRows) {
  // Without the header the children start at the first row: 3 * 6 = 18, and child 0 is u0's first
  // cell.
  grid_->ShowHeader(false);
  EXPECT_EQ(Table()->childCount(), 3 * 6);
  EXPECT_EQ(Table()->child(0)->text(QAccessible::Name), "u0");
}

// A refill (the hall's timed refresh, the reload after a status change) keeps the member's
// place by the record's key, wherever that record lands; a record that went leaves no focus.
class GridRefillTest : public GridFixture {
 protected:
  void SetUp() override {
    AddColumns();
    grid_->SetMultipleSelection(false);
    Fill({u"u0", u"u1", u"u2"});
  }

  // Empties and fills the grid as a refresh would. Focus and selection are left alone here, so
  // what the tests find afterwards is the grid's own doing.
  void Fill(std::initializer_list<const char16_t*> users) {
    grid_->RemoveAllRecords();
    for (const char16_t* user : users) grid_->AddRecord(Record(user, u"9"));
    grid_->Populate();
  }

  // Moves the current cell and replaces the selection in one step. The Rows flag widens it to the
  // whole row, whichever column is focused.
  void FocusAndSelect(int row, int column) {
    View()->selectionModel()->setCurrentIndex(
        View()->model()->index(row, column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
};

TEST_F(GridRefillTest, FocusedAndSelectedRowFollowTheirRecord) {
  // The key is read from column 5, one of the hidden columns, so a key need not be visible.
  grid_->SetRecordKey(5);
  FocusAndSelect(1, 4);  // u1, on its contact button

  // u1 moves from row 1 to row 3 and u2 takes its old place; a grid that only remembered the row
  // number would end up on u2.
  Fill({u"new", u"u2", u"u0", u"u1"});
  EXPECT_EQ(grid_->FocusedRow(), 3);
  EXPECT_EQ(View()->currentIndex().column(), 4) << "still on the button";
  EXPECT_TRUE(grid_->IsRowSelected(3));
  EXPECT_FALSE(grid_->IsRowSelected(1));

  // u1 is gone, so no row is focused (-1) and neither remaining row inherits the selection.
  Fill({u"u0", u"u2"});
  EXPECT_EQ(grid_->FocusedRow(), -1);
  EXPECT_FALSE(grid_->IsRowSelected(0) || grid_->IsRowSelected(1));
}

TEST_F(GridRefillTest, WithoutAKeyARefillStartsAfresh) {
  FocusAndSelect(1, 0);
  // The same records in the same order: even then the place is lost, because no key column was
  // set.
  Fill({u"u0", u"u1", u"u2"});
  EXPECT_EQ(grid_->FocusedRow(), -1);
  EXPECT_FALSE(grid_->IsRowSelected(1));
}

TEST_F(GridRefillTest, TwoRecordsWithTheSameKeyTakeTheFocusToTheFirst) {
  grid_->SetRecordKey(0);
  FocusAndSelect(2, 0);
  // The focus was on row 2, and row 2 is u2 again, but the search by key ends at the first match,
  // row 0.
  Fill({u"u2", u"u1", u"u2"});
  EXPECT_EQ(grid_->FocusedRow(), 0);
}

// F2 starts editing an editable cell, as a double click does; nowhere else.
class GridF2Test : public GridFixture {
 protected:
  void SetUp() override {
    grid_->AddColumn({u"发布人", 200});
    grid_->SetColumnEditable(0, false);
    grid_->AddColumn({u"价格", 200});
    grid_->AddRecord({ui::GridItem::Text(u"owner"), ui::GridItem::Text(u"10")});
    grid_->Populate();
    View()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Editors are children of the viewport. A closed one can linger hidden until Qt deletes it, so
  // only a visible one counts; null means none is open.
  QLineEdit* OpenEditor() const {
    for (QLineEdit* editor : Viewport()->findChildren<QLineEdit*>()) {
      if (editor->isVisible()) return editor;
    }
    return nullptr;
  }
};

TEST_F(GridF2Test, F2EditsOnlyWhereADoubleClickWould) {
  // Editing needs both this switch and an editable column: column 0 stays shut with it on, column
  // 1 opens.
  grid_->SetAllowEdit(true);
  View()->setCurrentIndex(View()->model()->index(0, 0));
  QTest::keyClick(View(), Qt::Key_F2);
  EXPECT_EQ(OpenEditor(), nullptr) << "a read-only column";

  View()->setCurrentIndex(View()->model()->index(0, 1));
  QTest::keyClick(View(), Qt::Key_F2);
  QLineEdit* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "10");
}

TEST_F(GridF2Test, F2DoesNothingWhereEditingIsOff) {
  // The same cell opens an editor in the test above; the only difference is that editing was never
  // allowed here.
  View()->setCurrentIndex(View()->model()->index(0, 1));
  QTest::keyClick(View(), Qt::Key_F2);
  EXPECT_EQ(OpenEditor(), nullptr);
}

}  // namespace
