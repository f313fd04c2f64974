// Renders the welcome page and the colour grid into scripts/screens.sh's
// folder: the page in every built-in theme, with an angle shown, in German,
// and the grid with a chosen colour.
#include "app/color_grid.h"
#include "app/colors.h"
#include "app/lang.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "app/welcome_angle_card.h"
#include "app/welcome_view.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace app_screens_test {

// One view is reused for all pictures, so the order matters: themes first, then the angle card,
// then German, each starting from a known state.
TEST(AppScreens, WelcomePageInEveryThemeWithAnAngleAndInGerman) {
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  const QList<TLVTheme>& themes = TLVThemeCatalog::shared().themes();
  ThemeManager::shared().setTheme(themes.front());
  WelcomeView view;
  view.resize(1000, 680);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  testenv::saveScreen(view, QStringLiteral("welcome"));
  for (const TLVTheme& theme : themes) {
    ThemeManager::shared().setTheme(theme);
    // The theme's id is part of the file name, so each theme gets its own picture.
    testenv::saveScreen(view, QStringLiteral("welcome-") + theme.id);
  }
  // The remaining pictures are taken in the first theme, not in the last one of the loop.
  ThemeManager::shared().setTheme(themes.front());

  QLabel* claim = nullptr;
  for (QLabel* label : view.findChildren<QLabel*>())
    if (label->text() == localized(QStringLiteral("welcome_claim"))) claim = label;
  ASSERT_NE(claim, nullptr);
  // The mouse event goes to the window, so the label's geometry, which is relative to its parent,
  // has to match window coordinates.
  QTest::mouseMove(view.windowHandle(), claim->geometry().center());
  auto* card = view.findChild<WelcomeAngleCard*>();
  // Being visible is not enough: the card must also have reached its resting place 52 below the
  // top of the claim, for example at 352 when the claim is at 300. Otherwise the picture could
  // catch it on its way.
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return card->isVisible() && card->geometry().top() == claim->geometry().top() + 52; }, 10000));
  testenv::saveScreen(view, QStringLiteral("welcome-angle"));
  QTest::mouseMove(view.windowHandle(), QPoint(4, 4));
  // The card must be gone before the German picture is taken.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !card->isVisible(); }, 10000));

  // The view is hidden during the switch of language and shown again afterwards, and the picture
  // is taken from that second showing.
  view.hide();
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  view.show();
  testenv::saveScreen(view, QStringLiteral("welcome-de"));
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

TEST(AppScreens, ColourGridWithAChosenColour) {
  QWidget sheet;
  // A plain widget paints its palette's window colour only when it fills its own background.
  sheet.setAutoFillBackground(true);
  QPalette dark = sheet.palette();
  dark.setColor(QPalette::Window, themeColor(QStringLiteral("surface")));
  sheet.setPalette(dark);
  auto* column = new QVBoxLayout(&sheet);
  column->setContentsMargins(14, 14, 14, 14);
  // The colour is given in lower case although the grid's own texts are in capitals, so the
  // outline also depends on a comparison that ignores case. No callback is needed, as nothing is
  // clicked.
  column->addWidget(new TALVENColorGrid(hueVariantHex(8, 1).toLower(), nullptr));
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  testenv::saveScreen(sheet, QStringLiteral("colour-grid"));
}

}  // namespace app_screens_test
