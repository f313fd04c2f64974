// The physics badge: when it shows, how it looks in force and bypassed, and
// its click on the global bypass.
#include "app/lang.h"
#include "app/theme_manager.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/physics_badge.h"
#include "scene3d/space_monitor_hub.h"
#include "support/log_capture.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

namespace physics_badge_test {
namespace {

// Tests a badge built on a hub and a detached project, first for its visibility over a table of
// cases and then for real mouse clicks. The fixture points the process-wide bypass hook at its own
// hub, so a change of the bypass comes back to the hub the badge was given. Both the hook and the
// bypass flag outlive a test, so TearDown must reset them.
class PhysicsBadgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spaceMonitorPhysBypassHook.fill([this](bool on) { hub.setPhysBypass(on); });
  }
  void TearDown() override {
    // The hook holds this fixture's address and has to be emptied before the hub is destroyed.
    spaceMonitorPhysBypassHook.clear();
    physicsBypass = false;
  }
  SpaceMonitorHub hub;
  EditProject edit{makeDetachedEditContext()};
};

TEST_F(PhysicsBadgeTest, ShowsOnlyWithARoomAndAPhysicsPreset) {
  const struct {
    const char* shape;
    const char* preset;
    bool bypassed, shown;
  } cases[] = {{"", "realistic", false, false}, {"", "music", true, false}, {"box", "off", false, false},
               {"box", "off", true, false},     {"box", "music", false, true}, {"sphere", "custom", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " " << c.preset << " " << c.bypassed);
    hub.setPhysBypass(c.bypassed);
    edit.setWorldShape(c.shape);
    edit.setWorldPhysics(c.preset);
    // The badge is made after the hub and project are set, so each case checks the state it starts
    // with.
    TALVENPhysicsBadge badge(hub, edit, ThemeManager::shared());
    // isHidden reads the badge's own hide flag, so no window has to be shown.
    EXPECT_EQ(!badge.isHidden(), c.shown);
  }
}

TEST_F(PhysicsBadgeTest, TwoClicksBypassAndRestoreWithTwoLogLines) {
  edit.setWorldShape("box");
  edit.setWorldPhysics("realistic");
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* badge = new TALVENPhysicsBadge(hub, edit, ThemeManager::shared());
  // The layout makes the window the badge's parent, and the window deletes it.
  row->addWidget(badge);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const TLVTheme& theme = ThemeManager::shared().theme();
  EXPECT_EQ(badge->tint(), themeColor(theme, QStringLiteral("warn")));
  EXPECT_EQ(badge->toolTip(), localized(QStringLiteral("phys_badge_hint_on")));
  testenv::saveScreen(window, QStringLiteral("physics-badge"));

  LogCapture log(TALVENLogLevel::info);
  QTest::mouseClick(badge, Qt::LeftButton);
  EXPECT_TRUE(hub.physBypass());
  // One click must reach both the hub and the process-wide flag.
  EXPECT_TRUE(physicsBypass.load());
  EXPECT_EQ(badge->tint(), themeColor(theme, QStringLiteral("textDim")));
  EXPECT_EQ(badge->toolTip(), localized(QStringLiteral("phys_badge_hint_off")));
  testenv::saveScreen(window, QStringLiteral("physics-badge-bypass"));
  QTest::mouseClick(badge, Qt::LeftButton);
  EXPECT_FALSE(hub.physBypass());
  // The capture is finished before the lines are read, so both clicks are in them.
  log.finish();
  std::vector<std::string> lines;
  for (const std::string& line : talvenLogLines())
    if (line.find("Physik-Bypass") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  // The log names the state of the physics, not of the bypass: switching the bypass on logs AUS,
  // switching it off logs AN.
  EXPECT_NE(lines[0].find("Physik-Bypass: AUS (trocken)"), std::string::npos);
  EXPECT_NE(lines[1].find("Physik-Bypass: AN"), std::string::npos);
}

}  // namespace

}  // namespace physics_badge_test
