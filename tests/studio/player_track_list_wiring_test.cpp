// The play tab's track list over the program's own services: a dropped file
// joins the queue and the active playlist of the program's setlist store,
// whose name the header shows; the row's remove button takes it out of both.
#include "core/play_queue.h"
#include "dj/setlists.h"
#include "player/player_tab_model.h"
#include "player/player_track_list_view.h"
#include "player/track_rows_view.h"
#include "program_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <algorithm>

namespace player_track_list_wiring_test {

namespace {

// The items of the program's active playlist that resolve to the file.
qsizetype itemsOf(const QString& file) {
  const std::optional<TLVSetlist> active = TALVENSetlists::shared().active();
  if (!active) return -1;
  return std::count_if(active->items.cbegin(), active->items.cend(),
                       [&](const TLVSetItem& item) { return item.resolvedURL(*active) == file; });
}

}  // namespace

TEST(PlayerTrackListWiring, ADroppedFileJoinsTheProgramsActivePlaylist) {
  RunningStudio program;
  talvenQueueClear();
  PlayerTabModel tab(playerTabServices(program.app().windows(), program.model()));
  tab.ticker().stop();
  PlayerTrackListView list(tab);
  list.resize(640, 420);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_TRUE(tab.activePlaylistTitle());
  EXPECT_EQ(list.playlistLabel()->text(), *tab.activePlaylistTitle());

  const QString file = RunningStudio::toneFile("dropped_on_the_list", 1.0, 440);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.emptyState(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.emptyState(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_TRUE(testenv::processEventsUntil([] { return playQueue.size() == 1; }, 5000));
  EXPECT_EQ(playQueue[0], file);
  EXPECT_EQ(itemsOf(file), 1);
  EXPECT_EQ(list.rows()->rowCount(), 1);

  QTest::mouseClick(list.rows(), Qt::LeftButton, {}, list.rows()->pieces(0).remove.center().toPoint());
  EXPECT_TRUE(playQueue.isEmpty());
  EXPECT_EQ(itemsOf(file), 0);
  EXPECT_TRUE(list.emptyState()->isVisible());
}

}  // namespace player_track_list_wiring_test
