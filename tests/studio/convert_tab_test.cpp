// The running studio's Convert tab, reached through the main window's tab bar:
// it opens on "transform" every time it is entered, with a new conversion
// model; Ctrl+1 … Ctrl+5 choose its panes before the menu's keys of the same
// name; the selected pane's button is drawn in "textPrimary" on the accent
// plate, the others in "textDim"; the hosted panes are built anew each time
// they are shown, while the convert pane keeps the tab's model; the recorder
// pane is granted capture by the program.
#include "app/theme_manager.h"
#include "app/window_registry.h"
#include "export/format_bridge_view.h"
#include "export/transform_hub_model.h"
#include "export/transform_view.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_pane.h"
#include "syscheck/convert_tab_view.h"
#include "tools/filetools/convert_info_view.h"
#include "tools/filetools/tools_pane_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>

namespace convert_tab_test {

namespace {

ConvertTabView* enterConvert(StudioContentView& view) {
  QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
  return qobject_cast<ConvertTabView*>(view.content());
}

void leaveFor(StudioContentView& view, TALVENMainTab tab) {
  QTest::mouseClick(view.tabBar().tabButton(tab), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(ConvertTab, OpensOnTransformAndItsKeysChooseEveryPane) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  ConvertTabView* tab = enterConvert(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->pane(), "transform");
  auto* transform = qobject_cast<TransformView*>(tab->paneView());
  ASSERT_TRUE(transform && transform->model());
  QPointer<TransformHubModel> firstTransform = transform->model();
  firstTransform->setSrcMode(QStringLiteral("single"));

  // The selected button in "textPrimary" and semibold, the others in "textDim".
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  ToolsPaneButton* selected = tab->button(QStringLiteral("transform"));
  ASSERT_TRUE(selected);
  EXPECT_TRUE(selected->selected());
  EXPECT_EQ(selected->inkColour(), primary);
  EXPECT_EQ(selected->labelFont().weight(), QFont::DemiBold);
  EXPECT_EQ(tab->button(QStringLiteral("convert"))->inkColour(), dim);
  EXPECT_EQ(tab->button(QStringLiteral("convert"))->labelFont().weight(), QFont::Normal);

  QWidget& window = studio.mainWindow();
  const auto key = [&window](Qt::Key digit) { QTest::keyClick(&window, digit, Qt::ControlModifier); };
  key(Qt::Key_2);
  EXPECT_EQ(tab->pane(), "convert");
  EXPECT_TRUE(qobject_cast<ConvertPane*>(tab->paneView()));
  EXPECT_TRUE(firstTransform.isNull());  // the transform pane went with its model
  EXPECT_TRUE(tab->button(QStringLiteral("convert"))->selected());
  EXPECT_FALSE(selected->selected());
  EXPECT_EQ(selected->inkColour(), dim);

  key(Qt::Key_3);
  EXPECT_EQ(tab->pane(), "rip");
  EXPECT_TRUE(qobject_cast<RipperView*>(tab->paneView()));
  bool granted = false;
  ripCaptureAccessRequest([&granted](bool answer) { granted = answer; });
  EXPECT_TRUE(granted);
  key(Qt::Key_4);
  EXPECT_EQ(tab->pane(), "formats");
  EXPECT_TRUE(qobject_cast<FormatBridgeView*>(tab->paneView()));
  key(Qt::Key_5);
  EXPECT_EQ(tab->pane(), "info");
  // The overview page fills the content area itself, without a scroll view of the tab's.
  auto* info = qobject_cast<ConvertInfoView*>(tab->paneView());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->parentWidget(), tab);
  key(Qt::Key_1);
  transform = qobject_cast<TransformView*>(tab->paneView());
  ASSERT_TRUE(transform && transform->model());
  EXPECT_EQ(transform->model()->srcMode(), "stems");  // a new model
  // The menu's windows of the same keys stayed shut.
  for (const char* id : {"spaceMonitor", "mainMixer", "objectMixer"})
    EXPECT_FALSE(studio.app().windows().window(QString::fromLatin1(id))) << id;
}

TEST(ConvertTab, KeepsItsModelAcrossPanesAndStartsAfreshOnEachEntry) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  ConvertTabView* tab = enterConvert(*view);
  ASSERT_TRUE(tab);
  QTest::mouseClick(tab->button(QStringLiteral("convert")), Qt::LeftButton);
  QPointer<ConvertHubModel> model = &tab->model();
  auto* format = tab->paneView()->findChild<QComboBox*>(QStringLiteral("format"));
  ASSERT_TRUE(format);
  format->setFocus();
  QTest::keyClick(format, Qt::Key_Home);
  QMimeData dropped;
  dropped.setUrls(
      {QUrl::fromLocalFile(QStringLiteral("/music/a.wav")), QUrl::fromLocalFile(QStringLiteral("/music/b.flac"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tab->paneView(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tab->paneView(), &drop);
  QTest::mouseClick(tab->button(QStringLiteral("formats")), Qt::LeftButton);
  QTest::mouseClick(tab->button(QStringLiteral("convert")), Qt::LeftButton);
  EXPECT_EQ(&tab->model(), model.data());
  EXPECT_EQ(model->srcFiles().size(), 2);
  EXPECT_EQ(model->targetFmt(), "16");

  // Leaving the tab ends it with its model; entering again opens on "transform" with a new one.
  QPointer<ConvertTabView> first = tab;
  leaveFor(*view, TALVENMainTab::create);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(model.isNull());
  tab = enterConvert(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->pane(), "transform");
  EXPECT_TRUE(tab->model().srcFiles().isEmpty());
  EXPECT_EQ(tab->model().targetFmt(), "24");
}

}  // namespace convert_tab_test
