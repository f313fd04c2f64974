// The play tab in the running program: the main window's play tab is the
// player's view, and files the program is asked to open in the player reach
// its queue through the main window's open-in-player command.
#include "core/play_queue.h"
#include "core/slots.h"
#include "mainwindow/studio_content_view.h"
#include "player/player_tab_view.h"
#include "program_fixture.h"

#include <QTest>

namespace player_tab_wiring_test {

TEST(PlayerTabWiring, TheMainWindowsPlayTabIsThePlayersViewAndTakesOpenedFiles) {
  RunningStudio program;
  talvenQueueClear();
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_NE(content, nullptr);
  auto* tab = program.mainWindow().findChild<PlayerTabView*>();
  ASSERT_NE(tab, nullptr);
  tab->model().ticker().stop();
  EXPECT_FALSE(tab->isVisible());

  const QStringList files = {RunningStudio::toneFile("opened_in_player_a", 0.5, 440),
                             RunningStudio::toneFile("opened_in_player_b", 0.5, 660)};
  onOpenInPlayer(files);
  EXPECT_EQ(content->state().tab(), TALVENMainTab::play);
  EXPECT_TRUE(tab->isVisible());
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return playQueue.contains(files[0]) && playQueue.contains(files[1]); }, 5000));
  EXPECT_EQ(playQueue.indexOf(files[1]), playQueue.indexOf(files[0]) + 1);
}

}  // namespace player_tab_wiring_test
