// The level views as the root registers them: each id opens its view over the
// shared hub, rig, mixer and the application's project, and the main mixer's
// opening mirrors the output mutes into the shared hub.
#include "app/window_registry.h"
#include "core/rig_state.h"
#include "mixing/main_mixer_view.h"
#include "mixing/object_mixer_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/heat_map_view.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace mixer_windows_wiring_test {

TEST(MixerWindowsWiring, EachIdOpensItsViewAndTheMainMixerMirrorsTheMutes) {
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  wireMixerWindows(windows);
  mutedSpeakers = 0b101;
  TALVENSceneWindow* desk = windows.open(QStringLiteral("mainMixer"));
  ASSERT_NE(desk, nullptr);
  EXPECT_NE(qobject_cast<MainMixerView*>(desk->content()), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(desk));
  EXPECT_EQ(SpaceMonitorHub::shared().speakerMuted(), (std::set<int64_t>{1, 3}));
  EXPECT_TRUE(desk->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const struct {
    const char* id;
    std::function<bool(QWidget*)> is;
  } others[] = {{"objectMixer", [](QWidget* w) { return qobject_cast<ObjectMixerView*>(w) != nullptr; }},
                {"heatmap", [](QWidget* w) { return qobject_cast<HeatmapView*>(w) != nullptr; }}};
  for (const auto& o : others) {
    SCOPED_TRACE(o.id);
    TALVENSceneWindow* window = windows.open(QString::fromLatin1(o.id));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(o.is(window->content()));
  }
  mutedSpeakers = 0;
}

}  // namespace mixer_windows_wiring_test
