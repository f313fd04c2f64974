// The live capture window as the program registers it: the Tools menu opens
// "liveTap" with a fresh, stopped window.
#include "live/live_tap_model.h"
#include "live/live_tap_window.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

namespace live_tap_window_wiring_test {

TEST(LiveTapWindowWiring, TheToolsMenuOpensTheLiveCaptureWindow) {
  RunningStudio program;
  QAction* item = program.menuItem("livetap_title");
  ASSERT_TRUE(item);
  item->trigger();
  TALVENSceneWindow* window = program.app().windows().window(QStringLiteral("liveTap"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* view = qobject_cast<LiveTapWindow*>(window->content());
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->model().running());
  EXPECT_EQ(view->width(), 520);
}

}  // namespace live_tap_window_wiring_test
