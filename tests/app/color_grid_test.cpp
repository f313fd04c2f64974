// The colour grid under real clicks and keys: what a pick hands over, which
// swatch carries the outline, and what each swatch tells in its tooltip.
#include "app/color_grid.h"
#include "app/colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <set>
#include <utility>

namespace color_grid_test {
namespace {

// The layout the grid promises: 22 × 14 swatches, 4 apart, from the top left.
QPoint swatchCentre(int col, int row) { return {col * (22 + 4) + 11, row * (14 + 4) + 7}; }

// The swatches whose left edge shows white: those the grid outlines.
std::set<std::pair<int, int>> outlined(TALVENColorGrid& grid) {
  const QImage image = grid.grab().toImage();
  std::set<std::pair<int, int>> found;
  for (int row = 0; row < TALVENColorGrid::kRows; ++row)
    for (int col = 0; col < TALVENColorGrid::kColumns; ++col)
      if (image.pixelColor(col * 26 + 1, row * 18 + 7) == QColor(Qt::white)) found.insert({col, row});
  return found;
}

}  // namespace

TEST(ColorGrid, AClickOrASpaceKeyPicksTheSwatchAndItsTooltipNamesIt) {
  QStringList picked;
  TALVENColorGrid grid(QString(), [&](const QString& text) { picked << text; });
  grid.show();
  QApplication::setActiveWindow(&grid);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  for (const auto& [col, row] : {std::pair{0, 0}, {8, 3}, {23, 1}, {12, 2}}) {
    SCOPED_TRACE(testing::Message() << col << "," << row);
    const QString text = hueVariantHex(col, row);
    QTest::mouseClick(grid.windowHandle(), Qt::LeftButton, {}, swatchCentre(col, row));
    ASSERT_FALSE(picked.isEmpty());
    EXPECT_EQ(picked.takeLast(), text);
    EXPECT_TRUE(text.size() == 7 && text == text.toUpper());
    EXPECT_EQ(grid.childAt(swatchCentre(col, row))->toolTip(), text);
  }
  // The clicked swatch (12, 2) has the focus; Tab moves on to (13, 2), Space picks it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(picked, QStringList{hueVariantHex(13, 2)});
  // The grid keeps no choice: the caller hands it back.
  EXPECT_EQ(grid.current(), QString());
}

TEST(ColorGrid, OutlinesTheSwatchOfTheCurrentTextInAnyCase) {
  const struct {
    const char* name;
    QString current;
    std::set<std::pair<int, int>> expected;
  } cases[] = {
      {"upper case", hueVariantHex(5, 2), {{5, 2}}},
      {"lower case", hueVariantHex(17, 0).toLower(), {{17, 0}}},
      {"no grid colour", QStringLiteral("#123456"), {}},
      {"empty", QString(), {}},
  };
  TALVENColorGrid grid(QString(), nullptr);
  grid.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid.setCurrent(c.current);
    EXPECT_EQ(outlined(grid), c.expected);
  }
}

}  // namespace color_grid_test
