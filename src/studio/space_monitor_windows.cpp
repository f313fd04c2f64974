// The space monitor and physics monitor windows over the application's
// project, and the physics badge that the main window's 3D panel shows.
#include "app/physics_badge_factory.h"
#include "app/theme_manager.h"
#include "app/window_registry.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "motion/move_handle_overlay.h"
#include "motion/move_target.h"
#include "scene3d/physics_badge.h"
#include "scene3d/physics_monitor_view.h"
#include "scene3d/space_monitor_hub.h"
#include "scene3d/space_monitor_view.h"
#include "studio/wiring.h"

// Both windows take the project from the context they are opened with, while the badge takes it
// from whoever calls the slot.
void registerSpaceMonitorWindows(TALVENWindowRegistry& windows) {
  // The context must carry a project: context.edit is dereferenced when the content is built, not
  // at registration.
  windows.registerContent(QStringLiteral("spaceMonitor"), [](const TALVENWindowContext& context) -> QWidget* {
    return new SpaceMonitorView({
        .hub = SpaceMonitorHub::shared(),
        .prefs = TALVENPrefs::shared(),
        .edit = *context.edit,
        .themes = ThemeManager::shared(),
        .rig = SpeakerRig::shared(),
        .pick = &TALVENMoveTarget::shared(),
        .makeOverlay = [](QWidget* host) -> QWidget* {
          // The overlay gets the same shared move target as .pick, so picking and dragging work on
          // one state.
          return new TALVENMoveHandleOverlay(TALVENMoveTarget::shared(), host);
        },
    });
  });
  windows.registerContent(QStringLiteral("physicsMonitor"), [](const TALVENWindowContext& context) -> QWidget* {
    return new PhysicsMonitorView(*context.edit, TALVENPrefs::shared());
  });
  // This fills a slot and registers no window; the caller supplies the parent along with the
  // project.
  makePhysicsBadge.fill([](EditProject& edit, QWidget* parent) -> QWidget* {
    return new TALVENPhysicsBadge(SpaceMonitorHub::shared(), edit, ThemeManager::shared(), parent);
  });
}
