// The running studio's Convert tab, reached through the main window's tab bar:
// it opens on the transform pane, switches to the format pane and back, and
// each showing of the transform pane starts with a fresh model; its recorder
// pane is the recorder, granted capture by the program.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "export/convert_tab_host.h"
#include "export/transform_view.h"
#include "inspector/inspector_rows.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace convert_tab_test {

TEST(ConvertTab, OpensOnTheTransformPaneAndSwitchesThroughItsBar) {
  // The shown window registers the program's slots, which would put the terms in front of the next test.
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireConvertTab();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
  view.resize(1200, 800);
  view.show();
  QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
  auto* host = qobject_cast<ConvertTabHost*>(view.content());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->pane(), "transform");
  auto* pane = qobject_cast<TransformView*>(host->paneWidget());
  ASSERT_TRUE(pane && pane->model());
  QPointer<TransformHubModel> first = pane->model();
  first->setSrcMode(QStringLiteral("single"));

  auto* bar = host->findChild<InspectorSegments*>(QStringLiteral("paneBar"));
  ASSERT_TRUE(bar);
  QTest::mouseClick(bar->segment(QStringLiteral("formats")), Qt::LeftButton);
  EXPECT_EQ(host->pane(), "formats");
  EXPECT_FALSE(qobject_cast<TransformView*>(host->paneWidget()));
  EXPECT_TRUE(first.isNull());
  QTest::mouseClick(bar->segment(QStringLiteral("transform")), Qt::LeftButton);
  pane = qobject_cast<TransformView*>(host->paneWidget());
  ASSERT_TRUE(pane && pane->model());
  EXPECT_EQ(pane->model()->srcMode(), "stems");

  QTest::mouseClick(bar->segment(QStringLiteral("rip")), Qt::LeftButton);
  EXPECT_EQ(host->pane(), "rip");
  auto* recorder = qobject_cast<RipperView*>(host->paneWidget());
  ASSERT_TRUE(recorder);
  bool granted = false;
  ripCaptureAccessRequest([&granted](bool answer) { granted = answer; });
  EXPECT_TRUE(granted);
  QTest::mouseClick(bar->segment(QStringLiteral("formats")), Qt::LeftButton);
  ripCaptureAccessRequest.clear();
  studioTabViews.convert = nullptr;
  currentTab = TALVENMainTab::welcome;
}

}  // namespace convert_tab_test
