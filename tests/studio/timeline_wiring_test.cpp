// The timeline the create workspace takes from the composition root: the
// add-marker command reaches the panel shown, and after that panel is gone it
// does nothing (no closure outlives its panel).
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/slots.h"
#include "mainwindow/studio_content_state.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "timeline/panel/timeline_panel.h"
#include "timeline/ruler/marker_sheet.h"
#include "timeline/ruler/timeline_sheets.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace timeline_wiring_test {

TEST(TimelineWiring, AddMarkerReachesTheShownPanelAndNothingOnceItIsGone) {
  wireTimeline();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  StudioContentState state;
  state.setShow3D(false);
  ASSERT_TRUE(studioTabViews.timeline);
  ASSERT_TRUE(onMarkerAdd.isFilled());

  std::unique_ptr<QWidget> widget(studioTabViews.timeline(edit, *model, state, nullptr));
  auto* panel = qobject_cast<TimelinePanel*>(widget.get());
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->model().show3D());
  state.setShow3D(true);
  EXPECT_TRUE(panel->model().show3D());
  onMarkerAdd();  // not shown yet: no panel to reach
  EXPECT_FALSE(panel->model().showMarkerSheet());

  widget->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
  panel->model().newMarkerName = "old";
  onMarkerAdd();
  EXPECT_TRUE(panel->model().showMarkerSheet());
  EXPECT_EQ(panel->model().newMarkerName, "");
  EXPECT_FALSE(panel->model().editMarkerID);
  // The sheet is up, adding, with an empty name.
  TimelineMarkerSheet* sheet = panel->sheets()->markerSheet();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->nameField()->text().isEmpty());
  EXPECT_FALSE(sheet->deleteButton());

  widget.reset();
  onMarkerAdd();  // the panel is destroyed: nothing happens (and nothing freed is touched)
}

}  // namespace timeline_wiring_test
