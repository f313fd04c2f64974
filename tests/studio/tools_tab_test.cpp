// The running studio's Tools tab, reached through the main window's tab bar:
// it opens on "stemdoc" every time it is entered, its Ctrl keys select panes
// before the menu's keys of the same name (only while the tab is shown), its
// panes come from the builder table (the reference pane on the shared A/B
// player), and leaving it stops the A/B player; in
// the fold pane Ctrl+S saves the pane's report and Space plays the A/B player,
// while elsewhere Space stays the transport's.
#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "mainwindow/key_monitor.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "tools/delivery/slicer_view.h"
#include "tools/delivery/stem_doc_view.h"
#include "tools/filetools/dupe_finder_model.h"
#include "tools/filetools/dupe_finder_view.h"
#include "tools/filetools/rig_preview_page.h"
#include "tools/filetools/tools_info_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_view.h"
#include "tools/reference/reference_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace tools_tab_test {

namespace {

ToolsTabView* enterTools(StudioContentView& view) { return testenv::reachToolsTab(view); }

void leaveFor(StudioContentView& view, TALVENMainTab tab) {
  QTest::mouseClick(view.tabBar().tabButton(tab), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(ToolsTab, KeysSelectPanesWhileShownAndTheMenuKeepsThemElsewhere) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  ToolsTabView* tab = enterTools(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->pane(), "stemdoc");
  EXPECT_TRUE(tab->button(QStringLiteral("stemdoc"))->selected());
  // The stem doctor's pane, with its drop zone.
  auto* stemDoc = qobject_cast<StemDocView*>(tab->paneView());
  ASSERT_TRUE(stemDoc);
  EXPECT_TRUE(stemDoc->findChild<QWidget*>(QStringLiteral("dropZone"))->isVisible());

  QWidget& window = studio.mainWindow();
  const struct {
    int key;
    const char* pane;
  } keys[] = {{Qt::Key_0, "slicer"}, {Qt::Key_1, "stemdoc"}, {Qt::Key_4, "ref"}, {Qt::Key_5, "refplus"},
              {Qt::Key_9, "fold"},   {Qt::Key_I, "info"}};
  for (const auto& each : keys) {
    SCOPED_TRACE(each.pane);
    QTest::keyClick(&window, static_cast<Qt::Key>(each.key), Qt::ControlModifier);
    EXPECT_EQ(tab->pane(), each.pane);
    EXPECT_TRUE(tab->button(QString::fromLatin1(each.pane))->selected());
    if (each.key == Qt::Key_0) {
      EXPECT_TRUE(qobject_cast<SlicerView*>(tab->paneView()));
    }
  }
  EXPECT_TRUE(qobject_cast<ToolsInfoView*>(tab->paneView()));
  // The menu's windows of the same keys stayed shut.
  for (const char* id : {"importHub", "spaceMonitor", "mainMixer", "objectMixer"})
    EXPECT_FALSE(studio.app().windows().window(QString::fromLatin1(id))) << id;

  // On the create tab Ctrl+I is the menu's again: the import hub opens.
  leaveFor(*view, TALVENMainTab::create);
  QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(studio.app().windows().window(QStringLiteral("importHub")));
}

TEST(ToolsTab, BarButtonsPanesAndTheRigPreview) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  QPointer<QWidget> built;
  const ToolsPaneBuilder wired = toolsPaneBuilders["codec"];
  toolsPaneBuilders["codec"] = [&built] { return (built = new QLabel(QStringLiteral("codec pane"))).data(); };
  ToolsTabView* tab = enterTools(*view);
  ASSERT_TRUE(tab);

  // The ten digits reach the first ten panes; buttons 11 to 15 have no key.
  QStringList reached;
  for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) {
    QTest::keyClick(&studio.mainWindow(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    reached << tab->pane();
  }
  EXPECT_EQ(reached, QStringList({"slicer", "stemdoc", "qc", "null", "ref", "refplus", "codec", "club", "upmix",
                                  "fold"}));
  QTest::mouseClick(tab->button(QStringLiteral("dupes")), Qt::LeftButton);
  EXPECT_EQ(tab->pane(), "dupes");
  EXPECT_EQ(tab->button(QStringLiteral("dupes"))->toolTip(), talvenLocalized(QStringLiteral("tools_pane_dupes_help")));
  // The duplicate finder is the studio's own pane, built anew each time it is chosen.
  auto* dupes = qobject_cast<DupeFinderView*>(tab->paneView());
  ASSERT_TRUE(dupes);
  dupes->model().addRoot(QDir::tempPath());
  ASSERT_EQ(dupes->model().roots().size(), 1u);
  QTest::mouseClick(tab->button(QStringLiteral("null")), Qt::LeftButton);
  QTest::mouseClick(tab->button(QStringLiteral("dupes")), Qt::LeftButton);
  dupes = qobject_cast<DupeFinderView*>(tab->paneView());
  ASSERT_TRUE(dupes);
  EXPECT_TRUE(dupes->model().roots().empty());

  QTest::mouseClick(tab->button(QStringLiteral("codec")), Qt::LeftButton);
  ASSERT_TRUE(built);
  EXPECT_EQ(tab->paneView(), built.data());
  // Another pane deletes the one left.
  QTest::mouseClick(tab->button(QStringLiteral("rig")), Qt::LeftButton);
  EXPECT_FALSE(built);
  EXPECT_TRUE(qobject_cast<RigPreviewPage*>(tab->paneView()));
  ToolsPaneButton* rig = tab->button(QStringLiteral("rig"));
  EXPECT_TRUE(rig->selected());
  EXPECT_EQ(rig->badgeText(), talvenLocalized(QStringLiteral("tools_soon")).toUpper());
  EXPECT_DOUBLE_EQ(rig->labelOpacity(), 1.0);
  EXPECT_DOUBLE_EQ(tab->button(QStringLiteral("stemdoc"))->labelOpacity(), 0.55);
  tab->setPane(QString());
  EXPECT_TRUE(qobject_cast<RigPreviewPage*>(tab->paneView()));
  toolsPaneBuilders["codec"] = wired;
}

TEST(ToolsTab, LeavingEndsTheTabAndItsListeningAndReturningStartsFresh) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  QPointer<ToolsTabView> first = enterTools(*view);
  ASSERT_TRUE(first);
  QTest::keyClick(&studio.mainWindow(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(first->pane(), "slicer");

  TALVENABPlayer& player = TALVENABPlayer::shared();
  player.load({{QStringLiteral("A"), std::vector<float>(96000, 0.1f), 0}}, 1, 48000);
  player.start();
  ASSERT_TRUE(player.playing());
  leaveFor(*view, TALVENMainTab::play);
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(first);

  ToolsTabView* second = enterTools(*view);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pane(), "stemdoc");
}

TEST(ToolsTab, TheFoldPaneWorksOnTheStudiosStoreAndPlayerAndStopsItWhenLeft) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ToolsTabView* tab = enterTools(*view);
  ASSERT_TRUE(tab);
  QTest::keyClick(&studio.mainWindow(), Qt::Key_9, Qt::ControlModifier);
  QPointer<FoldView> fold = qobject_cast<FoldView*>(tab->paneView());
  ASSERT_TRUE(fold);
  EXPECT_EQ(&fold->model().store(), &TALVENRefProfileStore::shared());
  EXPECT_EQ(&fold->player(), &TALVENABPlayer::shared());

  // Another pane takes its place: the fold pane goes, and its listening with it.
  TALVENABPlayer& player = TALVENABPlayer::shared();
  player.load({{QStringLiteral("A"), std::vector<float>(96000, 0.1f), 0}}, 1, 48000);
  player.start();
  ASSERT_TRUE(player.playing());
  QTest::mouseClick(tab->button(QStringLiteral("ref")), Qt::LeftButton);
  EXPECT_FALSE(fold);
  EXPECT_FALSE(player.playing());
  // The reference pane listens on the same player.
  auto* reference = qobject_cast<ReferenceView*>(tab->paneView());
  ASSERT_TRUE(reference);
  EXPECT_EQ(&reference->model().player(), &TALVENABPlayer::shared());
}

TEST(ToolsTab, InTheFoldPaneCtrlSSavesItsReportAndSpacePlaysItsSlots) {
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ToolsTabView* tab = enterTools(*view);
  ASSERT_TRUE(tab);
  QTest::mouseClick(tab->button(QStringLiteral("fold")), Qt::LeftButton);
  auto* fold = qobject_cast<FoldView*>(tab->paneView());
  ASSERT_TRUE(fold);
  const std::string folder = testenv::scratchFolder("tools_tab_fold");
  std::vector<float> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * std::sin(float(i) * 0.05f);
  testenv::writeFloatWav(folder + "/mix51.wav", std::vector<std::vector<float>>(6, tone));
  fold->model().takeFile(QUrl::fromLocalFile(QString::fromStdString(folder + "/mix51.wav")));
  QTest::mouseClick(fold->findChild<QPushButton*>(QStringLiteral("cc_run")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([fold] { return fold->model().done() && fold->model().busy().isEmpty(); }));

  // Ctrl+S with the focus in the pane: the report's panel, not the package's.
  const QString report = QString::fromStdString(folder + "/talven_fold.json");
  QFile::remove(report);
  script.fileAnswers.push_back(report);
  studio.mainWindow().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&studio.mainWindow()));
  auto* inside = fold->findChild<QPushButton*>(QStringLiteral("fo_pick"));
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("talven_fold.json"));
  EXPECT_TRUE(QFile::exists(report));

  // Space in the pane plays the loaded slots; the transport's monitor hands it on.
  QTest::mouseClick(fold->findChild<QPushButton*>(QStringLiteral("rf_load_audio")), Qt::LeftButton);
  TALVENABPlayer& player = TALVENABPlayer::shared();
  ASSERT_EQ(player.names().size(), 2);
  const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  inside->setFocus();
  EXPECT_EQ(StudioKeyMonitor::keyAction(space), StudioKeyMonitor::KeyAction::handOn);
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_TRUE(player.playing());
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(studio.model().isPlaying());
  // Outside the pane Space is the transport's again, and the A/B player stays as it is.
  inside->clearFocus();
  EXPECT_EQ(StudioKeyMonitor::keyAction(space), StudioKeyMonitor::KeyAction::togglePlay);
  QTest::keyClick(&studio.mainWindow(), Qt::Key_Space);
  EXPECT_FALSE(player.playing());
  player.stop();
  setTalvenDialogs(nullptr);
}

}  // namespace tools_tab_test
