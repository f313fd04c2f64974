// Quitting through the quit guard: Ctrl+Q, the application's own request and
// the main window's close button each ask it once; an empty guard quits at once.
#include "app/app_delegate.h"
#include "app/studio_app.h"
#include "app/studio_model.h"

#include "core/prefs.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "headless_startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

namespace app_delegate_test {
namespace {

// A scripted guard: empty, or answering true or false.
enum class Guard { empty, allows, refuses };

struct QuitTest : ::testing::Test {
  void TearDown() override { onQuitGuard.clear(); }
  void script(Guard guard) {
    asked = 0;
    onQuitGuard.clear();
    if (guard != Guard::empty)
      onQuitGuard.fill([this, guard] {
        ++asked;
        return guard == Guard::allows;
      });
  }
  int asked = 0;
  int terminated = 0;
};

const std::pair<Guard, bool> guardCases[] = {{Guard::empty, true}, {Guard::allows, true}, {Guard::refuses, false}};

TEST_F(QuitTest, AQuitRequestAsksTheGuardOnceAndQuitsUnlessItRefuses) {
  TALVENAppDelegate delegate([this] { ++terminated; });
  for (const auto& [guard, quits] : guardCases) {
    SCOPED_TRACE(int(guard));
    script(guard);
    terminated = 0;
    delegate.requestTermination();
    EXPECT_EQ(asked, guard == Guard::empty ? 0 : 1);
    EXPECT_EQ(terminated, quits ? 1 : 0);
  }
}

TEST_F(QuitTest, CtrlQInTheMainWindowAndItsCloseButtonGoThroughTheGuard) {
  TALVENPrefs prefs;
  TALVENStartupServices services = headlessStartupServices(prefs);
  services.terminate = [this] { ++terminated; };
  TALVENStudioApp app(std::move(services));
  TALVENSceneWindow* main = app.body();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));

  for (const auto& [guard, quits] : guardCases) {
    SCOPED_TRACE(int(guard));
    script(guard);
    terminated = 0;
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(asked, guard == Guard::empty ? 0 : 1);
    EXPECT_EQ(terminated, quits ? 1 : 0);

    script(guard);
    terminated = 0;
    main->close();
    EXPECT_EQ(asked, guard == Guard::empty ? 0 : 1);
    EXPECT_EQ(terminated, quits ? 1 : 0);
    EXPECT_TRUE(main->isVisible());  // the window is not closed; quitting ends it
  }
}

}  // namespace

}  // namespace app_delegate_test
