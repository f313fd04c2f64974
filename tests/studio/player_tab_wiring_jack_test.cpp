#include "app/tab_handover.h"
#include "app/window_registry.h"
#include "core/player_state.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "mixer/voice_mixer.h"
#include "player/player_av_engine.h"
#include "player/player_tab_model.h"
#include "player/player_video_window.h"
#include "program_fixture.h"
#include "scene3d/space_monitor_hub.h"
#include "support/jack_test_server.h"
#include "transport/player_layer_view.h"
#include "transport/video_sync.h"

#include <fstream>

namespace player_tab_wiring_jack_test {

// The play tab's model over the program's own services: a start stops the
// studio's transport and the video sync; a multichannel movie reaches the
// video sync only once the studio model holds a prepared package.
TEST(PlayerTabWiring, StartsSilenceTheStudioAndMoviesWaitForAPreparedModel) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RunningStudio program;
  PlayerTabModel tab(playerTabServices(program.app().windows(), program.model()));
  const QString movie = RunningStudio::toneFile("movie_sound", 1.0, 330);  // any file: the sync checks nothing
  TALVENVideoSync& sync = TALVENVideoSync::shared();

  ASSERT_FALSE(program.model().isPrepared());
  tab.finishVideoItem(std::nullopt, movie, 0);
  EXPECT_TRUE(sync.url().isEmpty());

  program.edit().importAudioFile(RunningStudio::toneFile("tone", 4.0, 440));
  QAction* play = program.menuItem("tr_play_menu");
  ASSERT_TRUE(play);
  play->trigger();
  ASSERT_TRUE(program.model().isPlaying());
  ASSERT_TRUE(program.model().isPrepared());
  tab.finishVideoItem(std::nullopt, movie, 0);
  EXPECT_EQ(sync.url(), QUrl::fromLocalFile(movie));

  const std::string odd = testenv::scratchFolder("player_tab") + "/song.ogg";
  std::ofstream(odd) << "not playable";
  talvenQueueClear();
  talvenQueueAdd(QString::fromStdString(odd));
  tab.playItem(0);
  EXPECT_FALSE(program.model().isPlaying());
  EXPECT_TRUE(sync.url().isEmpty());
  EXPECT_EQ(tab.hint(), talvenLocalized(QStringLiteral("player_only_tlv")));
  talvenQueueClear();
}

// A plain file plays on the program's media player, which stops the studio's
// transport; the hand-over to another tab lets go of it; the window
// "playerVideo" shows it; a multichannel movie's picture follows the object mixer.
TEST(PlayerTabWiring, PlainFilesPlayOnTheSharedMediaPlayerUntilTheTabHandover) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RunningStudio program;
  PlayerTabModel tab(playerTabServices(program.app().windows(), program.model()));
  PlayerAVEngine& av = PlayerAVEngine::shared();

  program.edit().importAudioFile(RunningStudio::toneFile("tone", 4.0, 440));
  QAction* play = program.menuItem("tr_play_menu");
  ASSERT_TRUE(play);
  play->trigger();
  ASSERT_TRUE(program.model().isPlaying());

  talvenQueueClear();
  talvenQueueAdd(RunningStudio::toneFile("song", 3.0, 330));
  tab.playItem(0);
  EXPECT_EQ(tab.engine(), "av");
  EXPECT_FALSE(program.model().isPlaying());
  EXPECT_EQ(av.rate(), 1.0);
  ASSERT_NE(av.output(), nullptr);
  EXPECT_FALSE(av.output()->isOnNullDevice());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !tab.nowInfo().isEmpty(); }));
  EXPECT_EQ(tab.nowInfo().front(), talvenLocalizedFormat("player_info_channels", {1}));

  QWidget* window = program.app().windows().open(QStringLiteral("playerVideo"));
  ASSERT_TRUE(window);
  PlayerVideoWindow* video = window->findChild<PlayerVideoWindow*>();
  ASSERT_TRUE(video);
  EXPECT_EQ(video->shownView(), &video->playerView());

  ASSERT_TRUE(program.model().isPrepared());
  const QString movie = RunningStudio::toneFile("movie", 1.0, 220);
  TALVENVoiceMixer::shared().masterPlayhead.store(96000);
  tab.finishVideoItem(std::nullopt, movie, 0);
  EXPECT_EQ(TALVENVideoSync::shared().url(), QUrl::fromLocalFile(movie));
  EXPECT_EQ(TALVENVideoSync::shared().timeSource(), 2.0);
  EXPECT_EQ(video->shownView(), static_cast<QWidget*>(&video->syncPicture()));
  TALVENVideoSync::shared().close();

  tabHandover(TALVENMainTab::play, TALVENMainTab::create);
  EXPECT_EQ(av.rate(), 0.0);
  EXPECT_FALSE(av.hasItem());
  talvenQueueClear();
}

// The tab's deck balls reach the space monitor and name the keys it pumps;
// the media player's peaks pump its two balls only while the space monitor,
// opened from the tab, shows; the tab's volume is the master volume.
TEST(PlayerTabWiring, DeckBallsPeaksVolumeAndTheSpaceMonitorReachTheProgram) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RunningStudio program;
  PlayerTabModel tab(playerTabServices(program.app().windows(), program.model()));
  tab.ticker().stop();
  tabHandover(currentTab.load(), TALVENMainTab::play);
  scene3d::RigSpaceScene& space = SpaceMonitorHub::shared().space();

  tab.showDeckBalls({{"D0/a", 1, 0, -2}, {"D0/b", 0, 0, 0}});
  EXPECT_TRUE(space.objBalls.contains("D0/a") && space.objBalls.contains("D0/b"));
  EXPECT_EQ(playerSceneObjects, (std::vector<std::string>{"D0/a", "D0/b"}));

  const QString song = RunningStudio::toneFile("peaks", 1.0, 330);
  tab.setEngine(QStringLiteral("av"));
  tab.applyChannelInfo(2, song);
  ASSERT_TRUE(space.objBalls.contains("avL") && space.objBalls.contains("avR"));
  avPeakLevels[0] = 0.5f;
  avPeakLevels[1] = 0.25f;
  tab.tick();
  EXPECT_FALSE(space.objVN.contains("avL")) << "the space monitor is closed";
  tab.openSpaceMonitor();
  QWidget* monitor = program.app().windows().window(QStringLiteral("spaceMonitor"));
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(testenv::processEventsUntil([] { return SpaceMonitorHub::shared().visible(); }, 5000));
  tab.tick();
  EXPECT_TRUE(space.objVN.contains("avL"));
  EXPECT_GT(space.objVN["avL"], space.objVN["avR"]);
  monitor->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(spaceMonitorFromPlayer);

  tab.setVolume(0.5);
  EXPECT_EQ(masterVolume.load(), 0.5f);
  tab.setVolume(1.0);
  avPeakLevels[0] = avPeakLevels[1] = 0.0f;
  tabHandover(TALVENMainTab::play, TALVENMainTab::create);
}

}  // namespace player_tab_wiring_jack_test
