// Links between the running program's windows: the timeline's marker badge
// after a new SMPTE start, a scrub ended by closing the floating transport,
// the main window shown again (restored from minimised) keeping the slots of
// its first showing, files for a player this version has not, and the import
// hub, the export hub and the format bridge where the user finds them.
#include "export/hub/export_hub_view.h"
#include "export/format_bridge_view.h"
#include "import/hub/import_hub_view.h"
#include "mainwindow/tab_bar.h"
#include "core/play_queue.h"
#include "core/player_queries.h"
#include "core/slots.h"
#include "core/slots_handover.h"
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "syscheck/convert_tab_view.h"
#include "timeline/panel/timeline_toolbar.h"
#include "tools/filetools/tools_pane_button.h"
#include "transport/transport_parts.h"

#include <QLabel>
#include <QPushButton>

namespace program_links_test {

namespace {

TEST(ProgramLinks, TheMarkerBadgeShowsTheSmpteStartJustSet) {
  RunningStudio program;
  auto* toolbar = program.mainWindow().findChild<TimelineToolbar*>();
  ASSERT_TRUE(toolbar);
  program.edit().moveMarkerTime(0.0);
  // The badge shows hours, minutes and seconds from the start, then the frames.
  for (const char* start : {"10:00:00:00", "00:59:30:00"}) {
    SCOPED_TRACE(start);
    program.edit().setSmpteStartOffset(start);
    EXPECT_TRUE(toolbar->markerTimeLabel()->text().startsWith(QString::fromLatin1(start).left(9).replace(8, 1, '.')))
        << toolbar->markerTimeLabel()->text().toStdString();
  }
}

TEST(ProgramLinks, ClosingTheTransportDuringAScrubEndsTheScrub) {
  RunningStudio program;
  TALVENSceneWindow* window = program.app().openWindow(QStringLiteral("talvenTransport"));
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* bar = window->findChild<TransportScrubBar*>();
  ASSERT_TRUE(bar);
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
  EXPECT_GE(scrubTime.load(), 0.0);
  window->close();
  EXPECT_EQ(scrubTime.load(), -1.0);
}

// Shown again (restored from minimised), the main view fills no slot again:
// a slot set after the first showing stays, and so no second terms gate or
// room is built.
TEST(ProgramLinks, TheMainWindowShownAgainKeepsWhatItsFirstShowingDid) {
  RunningStudio program;
  int asked = 0;
  onNewProject.fill([&asked] { ++asked; });
  program.mainWindow().hide();
  program.mainWindow().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.mainWindow()));
  onNewProject();
  EXPECT_EQ(asked, 1);
}

// Files handed to the program that are no packages go to the play tab, which
// the main window brings to the front, and join its queue.
TEST(ProgramLinks, FilesForThePlayerJoinThePlayTabsQueue) {
  RunningStudio program;
  talvenQueueClear();
  const QStringList files = {RunningStudio::toneFile("handed_one", 0.5, 440),
                             RunningStudio::toneFile("handed_two", 0.5, 550)};
  handleOpenURLs(files);
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return playQueue.contains(files[0]) && playQueue.contains(files[1]); }, 5000));
  EXPECT_EQ(content->state().tab(), TALVENMainTab::play);
}

TEST(ProgramLinks, CtrlIOpensTheImportHubAndTheConvertTabShowsTheFormatBridge) {
  RunningStudio program;
  QWidget& main = program.mainWindow();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QTest::keyClick(&main, Qt::Key_I, Qt::ControlModifier);
  TALVENSceneWindow* hub = program.app().windows().window(QStringLiteral("importHub"));
  ASSERT_TRUE(hub);
  EXPECT_TRUE(qobject_cast<ImportHubView*>(hub->content()));

  auto* view = main.findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
  auto* host = main.findChild<ConvertTabView*>();
  ASSERT_TRUE(host);
  QTest::mouseClick(host->button(QStringLiteral("formats")), Qt::LeftButton);
  EXPECT_TRUE(qobject_cast<FormatBridgeView*>(host->paneView()));
}

TEST(ProgramLinks, CtrlEOpensTheExportHub) {
  RunningStudio program;
  QWidget& main = program.mainWindow();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QTest::keyClick(&main, Qt::Key_E, Qt::ControlModifier);
  TALVENSceneWindow* hub = program.app().windows().window(QStringLiteral("exportHub"));
  ASSERT_TRUE(hub);
  EXPECT_TRUE(qobject_cast<ExportHubView*>(hub->content()));
  EXPECT_EQ(hub->windowTitle(), talvenLocalized(QStringLiteral("export_title")));
}

}  // namespace

}  // namespace program_links_test
