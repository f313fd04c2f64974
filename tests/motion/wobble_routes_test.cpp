// The wobble editor's actions: each leaves at most one "lfo" route.
#include "app/editable_slider_row.h"
#include "motion/wobble_routes.h"
#include "motion/wobble_section.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <functional>

namespace wobble_routes_test {
namespace {

TALVENModRouteDTO route(const char* src, const char* dst, float amt) { return {src, dst, amt}; }

}  // namespace

// Whole lists are compared, so an action that kept another source's route or a second "lfo" route
// would fail. In the third case three routes go in and one comes out: the first "lfo" route, moved
// from "z" to "x" with its amount 0.1.
TEST(WobbleRoutes, EveryActionHandsOnAtMostOneRoute) {
  using Action = std::function<ModRoutes(const ModRoutes&)>;
  // Serves both switch cases, as the direction depends on the list alone: without an "lfo" route
  // it switches on, with one it gives an empty list.
  const Action toggle = [](const ModRoutes& r) { return toggledLfoRoutes(r); };
  struct Case {
    const char* what;
    ModRoutes routes;
    Action action;
    ModRoutes stored;
  };
  const Case cases[] = {
      {"switch on over a route of another source", {route("env", "gain", 0.3f)}, toggle, {route("lfo", "x", 0.4f)}},
      {"amount on a destination without a chip",
       {route("lfo", "width", 0.2f)},
       [](const ModRoutes& r) { return lfoRoutesWithAmount(r, -0.5f); },
       {route("lfo", "width", -0.5f)}},
      {"two lfo routes: the first is edited",
       {route("env", "gain", 1), route("lfo", "z", 0.1f), route("lfo", "y", 0.9f)},
       [](const ModRoutes& r) { return lfoRoutesWithDestination(r, "x"); },
       {route("lfo", "x", 0.1f)}},
      {"chip Y keeps the amount",
       {route("lfo", "x", 0.75f)},
       [](const ModRoutes& r) { return lfoRoutesWithDestination(r, "y"); },
       {route("lfo", "y", 0.75f)}},
      {"switch off", {route("lfo", "x", 0.75f), route("env", "gain", 1)}, toggle, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.action(c.routes), c.stored) << c.what;

  // The source decides, not the destination: an "env" route on "x" does not count.
  EXPECT_FALSE(lfoRoute(ModRoutes{route("env", "x", 1)}));
  EXPECT_EQ(lfoRoute(ModRoutes{route("env", "x", 1), route("lfo", "z", 0.2f)}), route("lfo", "z", 0.2f));
}

// The view hands every action's list on and shows the list given back.
TEST(WobbleRoutes, TheViewStoresWhatItsControlsChoose) {
  // The button texts below are compared in English.
  testenv::BundleLanguage english{QStringLiteral("en")};
  // Declared before the view, whose callback holds a reference to it.
  std::vector<ModRoutes> stored;
  LFOWobbleView view({route("env", "gain", 1)}, [&](ModRoutes routes) { stored.push_back(std::move(routes)); });
  view.show();
  EXPECT_EQ(view.switchButton()->text(), QStringLiteral("Off"));
  EXPECT_FALSE(view.destinationChip("x")->isVisible());
  EXPECT_FALSE(view.amountRow()->isVisible());

  QTest::mouseClick(view.switchButton(), Qt::LeftButton);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.back(), ModRoutes{defaultLfoRoute()});
  // The amount differs from the 0.4 that switching on gives, so the 0.75 expected after the chip
  // click can only come from the list shown here.
  view.showRoutes({route("lfo", "x", 0.75f)});
  EXPECT_EQ(view.switchButton()->text(), QStringLiteral("On"));
  ASSERT_TRUE(view.destinationChip("y")->isVisible());
  QTest::mouseClick(view.destinationChip("y"), Qt::LeftButton);
  EXPECT_EQ(stored.back(), ModRoutes{route("lfo", "y", 0.75f)});
  QTest::mouseClick(view.switchButton(), Qt::LeftButton);
  EXPECT_EQ(stored.back(), ModRoutes{});
  view.showRoutes({});
  EXPECT_FALSE(view.destinationChip("y")->isVisible());
  // Three clicks made three entries; showRoutes, called twice, must not call back, or showing a
  // stored list would store it again.
  EXPECT_EQ(stored.size(), 3u);
}

}  // namespace wobble_routes_test
