// The running studio's approval pane: chosen in the Tools tab's bar, it is the
// program's own pane over the settings' service; with no service address set
// up, a send ends in the client's error in the send bar, and nothing is sent.
#include "approval/approval_link_view.h"
#include "approval/approval_model.h"
#include "core/localized_text.h"
#include "program_fixture.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/test_signals.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace approval_studio_test {

TEST(ApprovalStudio, TheToolsTabShowsTheApprovalPaneOverTheSettingsService) {
  RunningStudio studio;
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QTest::mouseClick(tab->button(QStringLiteral("approval")), Qt::LeftButton);
  EXPECT_EQ(tab->pane(), "approval");
  auto* pane = qobject_cast<ApprovalLinkView*>(tab->paneView());
  ASSERT_TRUE(pane);
  QWidget* dropZone = pane->findChild<QWidget*>(QStringLiteral("dropZone"));
  EXPECT_TRUE(testenv::processEventsUntil([&] { return dropZone->isVisible(); }, 10000));

  const std::string path = testenv::scratchFolder("approval_studio") + "/Mix.wav";
  testenv::writeFloatWav(path, {testsignals::sine(440, 0.3, 0.3, 48000)}, 48000);
  testenv::dropOn(*pane, testenv::fileURLs(std::vector<std::string>{path}));
  ASSERT_EQ(pane->model().tracks().size(), 1u);

  QTest::mouseClick(pane->findChild<QPushButton*>(QStringLiteral("ap_send")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return pane->model().busy().isEmpty() && !pane->model().result().err.isEmpty(); }, 120000));
  EXPECT_EQ(pane->model().result().err, talvenLocalized(QStringLiteral("ap_err_badbase")));
  EXPECT_TRUE(pane->findChild<QWidget*>(QStringLiteral("sendError"))->isVisible());
}

}  // namespace approval_studio_test
