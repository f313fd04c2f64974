// The monitors as the root registers them: the physics monitor window over
// the application's project, and the physics badge the main 3D panel asks for.
#include "app/physics_badge_factory.h"
#include "app/window_registry.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/physics_badge.h"
#include "scene3d/physics_monitor_view.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <memory>

namespace space_monitor_windows_test {

TEST(SpaceMonitorWindows, ThePhysicsMonitorAndTheBadgeComeFromTheRoot) {
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  edit->setWorldShape("box");
  edit->setWorldPhysics("music");
  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  registerSpaceMonitorWindows(windows);
  TALVENSceneWindow* window = windows.open(QStringLiteral("physicsMonitor"));
  ASSERT_NE(window, nullptr);
  EXPECT_NE(qobject_cast<PhysicsMonitorView*>(window->content()), nullptr);

  QWidget panel;
  const std::optional<QWidget*> badge = makePhysicsBadge(*edit, &panel);
  ASSERT_TRUE(badge.has_value());
  auto* physicsBadge = qobject_cast<TALVENPhysicsBadge*>(*badge);
  ASSERT_NE(physicsBadge, nullptr);
  EXPECT_EQ(physicsBadge->parent(), &panel);
  EXPECT_FALSE(physicsBadge->isHidden());
  makePhysicsBadge.clear();
}

}  // namespace space_monitor_windows_test
