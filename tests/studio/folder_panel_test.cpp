// The batch export window's folder panels in the running studio, as the
// toolkit shows them: each panel's confirming button carries a text.
#include "app/window_registry.h"
#include "program_fixture.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace folder_panel_test {

TEST(FolderPanels, TheBatchWindowsFolderPanelsConfirmWithAButtonThatHasItsText) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  TALVENSceneWindow* window = studio.app().windows().open(QStringLiteral("batchExport"));
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  for (const char* pick : {"batch_pick_in", "batch_pick_out"}) {
    SCOPED_TRACE(pick);
    QStringList acceptTexts;
    bool shown = false;
    // The panel runs its own event loop: it is read, then cancelled, from inside it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!panel) return;
      shown = true;
      const auto* box = panel->findChild<QDialogButtonBox*>();
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) acceptTexts << button->text();
      panel->reject();
    });
    watch.start(10);
    QTest::mouseClick(window->content()->findChild<QPushButton*>(QLatin1String(pick)), Qt::LeftButton);
    watch.stop();
    ASSERT_TRUE(shown);
    ASSERT_EQ(acceptTexts.size(), 1);
    EXPECT_FALSE(acceptTexts[0].remove(QLatin1Char('&')).trimmed().isEmpty());
  }
}

}  // namespace folder_panel_test
