// The overview pages of the Tools and Convert tabs and the rig preview: their
// columns, the sideways flow of the Tools page, the 940-wide column in a wide
// window, the one "soon" badge, the format table's verbatim labels in one
// column, texts from both bundles and the theme's fallback colour.
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "support/strings_bundle.h"
#include "tools/filetools/convert_info_view.h"
#include "tools/filetools/info_blocks.h"
#include "tools/filetools/rig_preview_page.h"
#include "tools/filetools/tools_info_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace info_pages_test {

namespace {

template <class Page>
std::unique_ptr<Page> shown(int width, int height) {
  auto page = std::make_unique<Page>();
  page->resize(width, height);
  page->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  QCoreApplication::processEvents();
  return page;
}

// Every text the page shows; none may be a bare localisation key.
void expectNoBareKeys(QWidget& page) {
  static const QRegularExpression key(QStringLiteral("^[a-z]+(_[a-z0-9]+)+$"));
  for (QLabel* label : page.findChildren<QLabel*>())
    EXPECT_FALSE(key.match(label->text()).hasMatch()) << label->text().toStdString();
  for (TLVInfoCard* card : page.findChildren<TLVInfoCard*>()) EXPECT_FALSE(card->nameText().isEmpty());
}

}  // namespace

TEST(InfoPages, ColumnsHoldTheirViewsInBothLanguages) {
  for (const char* code : {"en", "de"}) {
    SCOPED_TRACE(code);
    testenv::BundleLanguage language{QLatin1String(code)};
    auto tools = shown<ToolsInfoView>(1000, 700);
    EXPECT_EQ(tools->viewCount(), 25);
    expectNoBareKeys(*tools);
    auto convert = shown<ConvertInfoView>(1000, 700);
    EXPECT_EQ(convert->viewCount(), 13);
    expectNoBareKeys(*convert);
    auto rig = shown<RigPreviewPage>(1000, 700);
    EXPECT_EQ(rig->viewCount(), 7);
    expectNoBareKeys(*rig);

    // Only the rig card is badged, its badge upper-cased whatever the bundle's case.
    QStringList badged;
    for (TLVInfoCard* card : tools->findChildren<TLVInfoCard*>())
      if (card->soon()) badged << card->objectName();
    EXPECT_EQ(badged, QStringList{QStringLiteral("tools_pane_rig")});
    TLVInfoCard* rigCard = tools->findChild<TLVInfoCard*>(QStringLiteral("tools_pane_rig"));
    EXPECT_EQ(rigCard->badgeText(), talvenLocalized(QStringLiteral("tools_soon")).toUpper());
    EXPECT_NE(rigCard->badgeText(), talvenLocalized(QStringLiteral("tools_soon")));
    for (TLVInfoCard* card : rig->findChildren<TLVInfoCard*>()) EXPECT_TRUE(card->soon());

    // The format labels read the same in every language; the descriptions start at one x.
    QStringList labels;
    QList<int> starts;
    for (QLabel* label : convert->findChildren<QLabel*>(QStringLiteral("formatLabel"))) {
      labels << label->text();
      EXPECT_EQ(label->width(), 54);
    }
    for (QLabel* text : convert->findChildren<QLabel*>(QStringLiteral("formatDescription")))
      starts << text->mapTo(convert.get(), QPoint(0, 0)).x();
    EXPECT_EQ(labels, QStringList({"ADM", "TLV", "IAMF", "IAB", "22.2"}));
    ASSERT_EQ(starts.size(), 5);
    EXPECT_EQ(starts.count(starts.front()), 5);
  }
}

TEST(InfoPages, OnlyTheToolsFlowScrollsSidewaysAndTheColumnStays940Wide) {
  auto tools = shown<ToolsInfoView>(1600, 800);
  QWidget* row = tools->findChild<QWidget*>(QStringLiteral("flowRow"));
  auto* strip = tools->findChild<QScrollArea*>(QStringLiteral("flowStrip"));
  ASSERT_TRUE(row && strip);
  EXPECT_EQ(row->width(), 1174);
  EXPECT_EQ(strip->width(), 940 - 32);
  EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(tools->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(tools->column()->width(), 940);
  EXPECT_EQ(tools->column()->mapTo(tools.get(), QPoint(0, 0)), QPoint(0, 0));
  for (TLVFlowStep* step : row->findChildren<TLVFlowStep*>()) EXPECT_EQ(step->width(), 118);

  // The Convert flow shares the width and narrows with the window.
  auto convert = shown<ConvertInfoView>(700, 800);
  EXPECT_FALSE(convert->findChild<QScrollArea*>(QStringLiteral("flowStrip")));
  QWidget* steps = convert->findChild<QWidget*>(QStringLiteral("flowRow"));
  ASSERT_TRUE(steps);
  EXPECT_LE(steps->width(), 700 - 32);
  EXPECT_EQ(convert->horizontalScrollBar()->maximum(), 0);
}

TEST(InfoPages, ARoleTheThemeLacksDrawsMagenta) {
  ThemeManager& themes = ThemeManager::shared();
  const TLVTheme kept = themes.theme();
  TLVTheme lacking = kept;
  lacking.roles.remove(QStringLiteral("accent"));
  themes.setTheme(lacking);
  auto convert = shown<ConvertInfoView>(900, 700);
  QLabel* label = convert->findChild<QLabel*>(QStringLiteral("formatLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FF00FF")));
  // The flow station's icon is drawn in the same fallback.
  TLVFlowStep* step = convert->findChild<TLVFlowStep*>();
  const QImage picture = step->grab().toImage();
  bool magenta = false;
  for (int y = 0; y < picture.height() && !magenta; ++y)
    for (int x = 0; x < picture.width() && !magenta; ++x) magenta = picture.pixelColor(x, y) == QColor(255, 0, 255);
  EXPECT_TRUE(magenta);
  themes.setTheme(kept);
}

}  // namespace info_pages_test
