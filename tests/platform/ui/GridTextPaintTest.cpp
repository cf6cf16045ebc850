// The grid draws its text items itself, from text laid out once and kept between paints. What it
// draws must stay pixel for pixel what Qt's own item delegate draws for the same items, with and
// without the skin, and kept text must never outlive a change of the text or of the cell.

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <set>

#include "GridFixture.h"
#include "platform/ui/Application.h"

namespace {

struct TextCase {
  const char16_t* text;
  ui::GridAlign align;
  std::optional<ui::GridColor> colour;
};

// Texts that fit, texts elided at the end of their cell (Latin and Chinese), line breaks that a
// one-line row cuts short, every alignment, a colour, and an empty item.
constexpr TextCase kTexts[] = {
    {u"13812345678", ui::GridAlign::Left, std::nullopt},
    {u"店铺新品上架，需要12款新品拍摄白底主图和细节图，每款八张，可寄样品。", ui::GridAlign::Left,
     std::nullopt},
    {u"first line\nsecond line\nthird line", ui::GridAlign::Left, std::nullopt},
    {u"99,208", ui::GridAlign::Right, ui::GridColor{51, 0, 255}},
    {u"centred and much too long for its narrow column", ui::GridAlign::Center, std::nullopt},
    {u"", ui::GridAlign::Left, std::nullopt},
    {u"2024-05-01 10:00:00\n你好", ui::GridAlign::Right, ui::GridColor{200, 0, 0}},
    {u"words that wrap in a wide row and words that wrap again", ui::GridAlign::Left, std::nullopt},
};

class GridTextPaintTest : public GridFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) ui::Application::ApplySkin();
    View()->setFocus();
    // Three columns of different widths, so that each text meets wide and narrow cells.
    grid_->AddColumn({u"发布人", 300});
    grid_->AddColumn({u"要求", 150});
    grid_->AddColumn({u"价格", 80});
    for (std::size_t n = 0; n < std::size(kTexts); ++n) {
      ui::GridRecord record;
      for (int column = 0; column < 3; ++column) {
        const TextCase& item = kTexts[(n + static_cast<std::size_t>(column)) % std::size(kTexts)];
        ui::GridItem cell = ui::GridItem::Text(item.text, item.align);
        cell.textColor = item.colour;
        record.push_back(cell);
      }
      grid_->AddRecord(record);
    }
    grid_->Populate();
  }

  // The other tests keep the plain look, and the skin's own test finds it not applied.
  void TearDown() override {
    if (!GetParam()) return;
    qApp->setStyleSheet(QString());
    qApp->setProperty("korvanaSkin", QVariant());
  }

  // The grid as it paints itself, and as Qt's own delegate paints the same items.
  void ExpectPaintedAsQtPaintsIt(const char* when) {
    SCOPED_TRACE(when);
    Grab();  // the rows and scroll bars settle after a change
    QAbstractItemDelegate* delegate = View()->itemDelegate();
    QStyledItemDelegate reference;
    View()->setItemDelegate(&reference);
    const QImage expected = Grab();
    View()->setItemDelegate(delegate);
    const QImage own = Grab();
    ASSERT_EQ(own.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < own.height(); ++y) {
      for (int x = 0; x < own.width(); ++x) differing += own.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    // Not two empty grids: the first cell's text is on both.
    const QRect first = CellRect(0, 0);
    std::set<QRgb> colours;
    for (int y = first.top(); y <= first.bottom(); ++y) {
      for (int x = first.left(); x <= first.right(); ++x) colours.insert(own.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 3u);
  }
};

TEST_P(GridTextPaintTest, TextsArePaintedAsQtPaintsThemWithSelectionAndFocus) {
  ExpectPaintedAsQtPaintsIt("fixed rows");
  grid_->SelectRow(1);
  grid_->SetFocusedRow(2);
  ExpectPaintedAsQtPaintsIt("a row selected, another focused");
  grid_->SelectRow(2);
  ExpectPaintedAsQtPaintsIt("the focused row selected");
  window_->setEnabled(false);
  ExpectPaintedAsQtPaintsIt("disabled");
  window_->setEnabled(true);
  grid_->SetFixedRowHeight(false);
  ExpectPaintedAsQtPaintsIt("rows as high as their wrapped text");
}

// The text kept for a cell is found again by what it was laid out from: the text, the cell's
// size, the look. A change of any of them paints the new state, not the kept one.
TEST_P(GridTextPaintTest, ChangedTextsAndCellsAreNotPaintedFromKeptText) {
  ExpectPaintedAsQtPaintsIt("before");
  const QImage before = Grab();

  grid_->SetItemText(1, 0, u"另一个文本");
  ExpectPaintedAsQtPaintsIt("a text changed");
  EXPECT_NE(Grab(), before);

  grid_->SetItemTextColor(1, 0, ui::GridColor{0, 128, 0});
  ExpectPaintedAsQtPaintsIt("a colour changed");

  View()->horizontalHeader()->resizeSection(1, 60);
  ExpectPaintedAsQtPaintsIt("a column narrowed");
  window_->resize(600, 400);
  grid_->Widget()->setGeometry(10, 10, 580, 380);
  ExpectPaintedAsQtPaintsIt("the grid narrowed");

  QFont font = View()->font();
  font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 4 : 20);
  View()->setFont(font);
  ExpectPaintedAsQtPaintsIt("a larger font");

  grid_->RemoveAllRecords();
  grid_->AddRecord({ui::GridItem::Text(u"x"), ui::GridItem::Text(u"y", ui::GridAlign::Right),
                    ui::GridItem::Text(u"z", ui::GridAlign::Center)});
  grid_->Populate();
  ExpectPaintedAsQtPaintsIt("a refill");
}

INSTANTIATE_TEST_SUITE_P(Skin, GridTextPaintTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Skinned" : "Plain";
                         });

}  // namespace
