// The lift hub with real clicks and keys: its cards in order, the split cards
// setting the shared mode before opening the split window, the editor card,
// the wish mail's address, the card not there yet, the focus ring, the grid's
// columns at the least width, and a theme without "glow".
#include "lift/lift_hub_view.h"
#include "lift/lift_split_config.h"
#include "lift_window_fixture.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "core/open_url.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QUrlQuery>

namespace lift_hub_view_test {

using namespace liftfixture;

namespace {

struct Hub {
  Hub() : view([this](const QString& id) { opened << id; }) {
    view.resize(540, 480);
    view.show();
    QCoreApplication::processEvents();
  }
  HubCard* card(const char* key) {
    for (HubCard* c : view.cards())
      if (c->content().titleKey == QLatin1String(key)) return c;
    ADD_FAILURE() << key;
    return nullptr;
  }

  Dialogs dialogs;
  QStringList opened;
  LiftHubView view;
};

bool hasColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
          std::abs(c.blue() - colour.blue()) < 8 && c.alpha() > 200)
        return true;
    }
  return false;
}

}  // namespace

TEST(LiftHub, CardsSetTheModeAndOpenTheirWindowsOrTheMail) {
  Hub hub;
  EXPECT_GE(hub.view.minimumWidth(), 540);
  EXPECT_GE(hub.view.minimumHeight(), 360);
  const std::pair<const char*, const char*> order[] = {
      {"lift_lr", "square.split.2x1"},   {"lift_ms", "square.split.1x2"},
      {"lift_lrms", "square.split.2x2"}, {"lift_stems", "square.stack.3d.up"},
      {"lift_dist", "point.3.connected.trianglepath.dotted"}, {"lift_miss", "questionmark.bubble"}};
  ASSERT_EQ(hub.view.cards().size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    const HubCard& card = *hub.view.cards()[i];
    EXPECT_EQ(card.content().titleKey, QLatin1String(order[i].first));
    EXPECT_EQ(card.content().symbol, QLatin1String(order[i].second));
    EXPECT_EQ(card.titleText(), talvenLocalized(QLatin1String(order[i].first)));
    EXPECT_EQ(card.descriptionText(), talvenLocalized(QLatin1String(order[i].first) + QStringLiteral("_d")));
  }
  EXPECT_EQ(hub.view.findChild<QLabel*>(QStringLiteral("hubTitle"))->text(), talvenLocalized(QStringLiteral("lift_title")).toUpper());
  EXPECT_EQ(hub.view.grid().columnCount(), 2);

  // The split cards set the shared mode first, then open the window.
  LiftSplitConfig::shared().setMode(QStringLiteral("lrms"));
  click(hub.card("lift_ms"));
  EXPECT_EQ(LiftSplitConfig::shared().mode(), "ms");
  EXPECT_EQ(hub.opened, QStringList{"liftSplit"});
  click(hub.card("lift_lr"));
  EXPECT_EQ(LiftSplitConfig::shared().mode(), "lr");
  click(hub.card("lift_dist"));
  EXPECT_EQ(hub.opened, (QStringList{"liftSplit", "liftSplit", "distEditor"}));

  // The card not there yet: dim, badged, hinted, and neither a click nor Space does anything.
  HubCard* stems = hub.card("lift_stems");
  EXPECT_FALSE(stems->isEnabled());
  EXPECT_TRUE(stems->badgeShown());
  EXPECT_EQ(stems->badgeText(), talvenLocalized(QStringLiteral("imp_soon")));
  EXPECT_EQ(stems->toolTip(), talvenLocalized(QStringLiteral("imp_soon_hint")));
  QTest::mouseClick(stems, Qt::LeftButton);
  QTest::keyClick(stems, Qt::Key_Space);
  EXPECT_EQ(hub.opened.size(), 3);
  EXPECT_EQ(LiftSplitConfig::shared().mode(), "lr");

  // The wish mail, exactly; its subject reads with blanks.
  std::vector<QUrl> mailed;
  openURLHook.fill([&mailed](const QUrl& url) { mailed.push_back(url); });
  QTest::keyClick(hub.card("lift_miss"), Qt::Key_Space);
  openURLHook.clear();
  ASSERT_EQ(mailed.size(), 1u);
  EXPECT_EQ(mailed[0].toString(QUrl::FullyEncoded), "mailto:studio@talven.example?subject=talven%20lift%20wish");
  EXPECT_EQ(QUrlQuery(mailed[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "talven lift wish");

  // The focused card wears the ring.
  hub.card("lift_dist")->setFocus();
  EXPECT_EQ(hub.view.focusedCard(), "lift_dist");
  EXPECT_TRUE(hub.card("lift_dist")->ringShown());
  EXPECT_FALSE(hub.card("lift_ms")->ringShown());
}

TEST(LiftHub, AThemeWithoutGlowDrawsMagenta) {
  Hub hub;
  HubCard* card = hub.card("lift_lr");
  card->setFocus();
  const TLVTheme before = ThemeManager::shared().theme();
  EXPECT_FALSE(hasColour(card->grab().toImage(), QColor(255, 0, 255)));
  TLVTheme noGlow = before;
  noGlow.id = QStringLiteral("noGlow");
  noGlow.roles.remove(QStringLiteral("glow"));
  ThemeManager::shared().setTheme(noGlow);
  QCoreApplication::processEvents();
  EXPECT_TRUE(hasColour(card->grab().toImage(), QColor(255, 0, 255)));
  ThemeManager::shared().setTheme(before);
}

}  // namespace lift_hub_view_test
