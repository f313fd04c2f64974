// The play tab's track list over the program's own services: a dropped file
// joins the queue and the active playlist of the program's setlist store,
// whose name the header shows; the row's remove button takes it out of both;
// files dropped together join the playlist with one write of its file.
#include "core/play_queue.h"
#include "dj/setlists.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "player/player_track_list_view.h"
#include "player/track_rows_view.h"
#include "program_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace player_track_list_wiring_test {

namespace {

// The files dragged onto the widget and dropped there, as the window system
// delivers a drag from another program; whether the drop was taken.
bool dropOn(QWidget* widget, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  return drop.isAccepted();
}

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
  EXPECT_TRUE(dropOn(list.emptyState(), {QUrl::fromLocalFile(file)}));
  ASSERT_TRUE(testenv::processEventsUntil([] { return playQueue.size() == 1; }, 5000));
  EXPECT_EQ(playQueue[0], file);
  // The playlist takes it in the store's own step, and the library mirrors it.
  EXPECT_TRUE(testenv::processEventsUntil(
      [&] { return itemsOf(file) == 1 && PlayerLibrary::shared().refOfPath().contains(file); }, 5000));
  EXPECT_EQ(list.rows()->rowCount(), 1);

  QTest::mouseClick(list.rows(), Qt::LeftButton, {}, list.rows()->pieces(0).remove.center().toPoint());
  EXPECT_TRUE(playQueue.isEmpty());
  EXPECT_EQ(itemsOf(file), 0);
  EXPECT_TRUE(list.emptyState()->isVisible());
}

// Fifty files dropped together join the program's playlist in one step: its
// file is written once (the kernel counts the writes) and holds all fifty (jq reads it).
TEST(PlayerTrackListWiring, FilesDroppedTogetherJoinThePlaylistWithOneWrite) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  RunningStudio program;
  talvenQueueClear();
  PlayerTabModel tab(playerTabServices(program.app().windows(), program.model()));
  tab.ticker().stop();
  PlayerTrackListView list(tab);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const std::optional<TLVSetlist> active = TALVENSetlists::shared().active();
  ASSERT_TRUE(active && active->file);
  const QFileInfo setlistFile(*active->file);
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, setlistFile.absolutePath().toLocal8Bit().constData(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);

  const QString tone = RunningStudio::toneFile("dropped_together", 0.5, 440);
  QList<QUrl> urls;
  for (int i = 0; i < 50; ++i) {
    const QString copy = QFileInfo(tone).absolutePath() + QStringLiteral("/together_%1.wav").arg(i);
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(tone, copy));
    urls << QUrl::fromLocalFile(copy);
  }
  ASSERT_TRUE(dropOn(list.emptyState(), urls));
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return PlayerLibrary::shared().refOfPath().contains(urls.back().toLocalFile()); }, 10000));
  testenv::processEventsUntil([] { return false; }, 500);  // a second write would show by now
  int writes = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len && setlistFile.fileName() == QString::fromLocal8Bit(event->name)) ++writes;
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(testenv::commandOutput("jq '.items | length' '" + setlistFile.absoluteFilePath().toStdString() + "'"),
            std::to_string(active->items.size() + 50) + "\n");
  EXPECT_EQ(playQueue.size(), 50);
  talvenQueueClear();
}

}  // namespace player_track_list_wiring_test
