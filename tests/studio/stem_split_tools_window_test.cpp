// The stem split tools window as the program registers it: the Tools menu
// opens "stemSplitTools" over the application's project; its distribution card
// opens the distribution editor, and its measure button measures the project's
// tone on the program's own scan and rig.
#include "lift/dist_editor_view.h"
#include "lift/stem_split_tools_view.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

namespace stem_split_tools_window_test {

TEST(StemSplitToolsWindow, TheToolsMenuOpensItOverTheProjectAndItMeasuresOnTheProgramsScan) {
  RunningStudio program;
  program.edit().importAudioFile(RunningStudio::toneFile("stem", 3.0, 440));
  ASSERT_EQ(program.edit().tracks().size(), 1u);
  QAction* item = program.menuItem("stemsplit_tools_title");
  ASSERT_TRUE(item);
  item->trigger();
  TALVENSceneWindow* window = program.app().windows().window(QStringLiteral("stemSplitTools"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* view = qobject_cast<StemSplitToolsView*>(window->content());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->model().loudTargets(), QSet<QString>{QStringLiteral("atmos")});

  QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("stemsplit_dist")), Qt::LeftButton);
  TALVENSceneWindow* editor = program.app().windows().window(QStringLiteral("distEditor"));
  ASSERT_TRUE(editor);
  EXPECT_TRUE(qobject_cast<DistributionEditorView*>(editor->content()));

  QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("measureButton")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->model().measureProgress() == 0; }));
  // A tone at -20 dBFS on the program's rig measures well above the gate.
  ASSERT_TRUE(view->model().measured());
  EXPECT_GT(*view->model().measured(), -60.0f);
  EXPECT_LT(*view->model().measured(), 0.0f);
}

}  // namespace stem_split_tools_window_test
