// The path editor as the root registers it: its window over the application's
// project and live paths, and the pick in space opening the space monitor
// through the registry.
#include "app/window_registry.h"
#include "motion/move_target.h"
#include "motion/path_editor_action_bar.h"
#include "motion/path_editor_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/path_adm.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

namespace path_editor_window_test {

TEST(PathEditorWindow, OpensOverTheProjectAndPicksInTheSpaceMonitor) {
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  EditTrack voice;
  voice.id = "A";
  edit->setTracks({voice});
  edit->setSelectedID("A");
  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  registerPathEditorWindow(windows);
  // The real space monitor draws with OpenGL, which the offscreen platform cannot show.
  windows.registerContent(QStringLiteral("spaceMonitor"), [](const TALVENWindowContext&) { return new QWidget; });

  TALVENSceneWindow* window = windows.open(QStringLiteral("pathEditor"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(980, 680));
  auto* view = qobject_cast<PathEditorView*>(window->content());
  ASSERT_NE(view, nullptr);
  PathEditorModel& model = view->model();
  EXPECT_EQ(model.path().nodes.size(), 1u);
  model.startLivePreview();
  EXPECT_EQ(edit->context().livePaths->map().count("A"), 1u);

  model.setNodeInSpace(0);
  EXPECT_NE(windows.window(QStringLiteral("spaceMonitor")), nullptr);
  EXPECT_TRUE(TALVENMoveTarget::shared().active());
  TALVENMoveTarget::shared().cancel();
}

// The program's wiring gives the path editor the ADM writer: its export is
// offered as soon as the path has two nodes.
TEST(PathEditorWindow, OffersTheADMExport) {
  writeADMBWFHook.clear();
  wireFormats();
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  registerPathEditorWindow(windows);
  TALVENSceneWindow* window = windows.open(QStringLiteral("pathEditor"));
  ASSERT_NE(window, nullptr);
  auto* view = qobject_cast<PathEditorView*>(window->content());
  ASSERT_NE(view, nullptr);
  if (view->model().path().nodes.size() < 2) view->model().addNode();
  ASSERT_GE(view->model().path().nodes.size(), 2u);
  EXPECT_TRUE(view->actionBar()->admButton()->isEnabled());
  writeADMBWFHook.clear();
}

}  // namespace path_editor_window_test
