// The running studio's approval pane: chosen in the Tools tab's bar, it is the
// program's own pane over the settings' service; with no service address set
// up, a send ends in the client's error in the send bar, and nothing is sent.
#include "approval/approval_link_view.h"
#include "approval/approval_model.h"
#include "core/localized_text.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/float_wav.h"
#include "support/test_signals.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace approval_studio_test {

TEST(ApprovalStudio, TheToolsTabShowsTheApprovalPaneOverTheSettingsService) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::tools), Qt::LeftButton);
  auto* tab = qobject_cast<ToolsTabView*>(view->content());
  ASSERT_TRUE(tab);
  QTest::mouseClick(tab->button(QStringLiteral("approval")), Qt::LeftButton);
  EXPECT_EQ(tab->pane(), "approval");
  auto* pane = qobject_cast<ApprovalLinkView*>(tab->paneView());
  ASSERT_TRUE(pane);
  QWidget* dropZone = pane->findChild<QWidget*>(QStringLiteral("dropZone"));
  EXPECT_TRUE(testenv::processEventsUntil([&] { return dropZone->isVisible(); }, 10000));

  const std::string path = testenv::scratchFolder("approval_studio") + "/Mix.wav";
  testenv::writeFloatWav(path, {testsignals::sine(440, 0.3, 0.3, 48000)}, 48000);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane, &enter);
  QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane, &drop);
  ASSERT_EQ(pane->model().tracks().size(), 1u);

  QTest::mouseClick(pane->findChild<QPushButton*>(QStringLiteral("ap_send")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return pane->model().busy().isEmpty() && !pane->model().result().err.isEmpty(); }, 120000));
  EXPECT_EQ(pane->model().result().err, talvenLocalized(QStringLiteral("ap_err_badbase")));
  EXPECT_TRUE(pane->findChild<QWidget*>(QStringLiteral("sendError"))->isVisible());
}

}  // namespace approval_studio_test
