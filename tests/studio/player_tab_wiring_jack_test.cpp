#include "core/localized_text.h"
#include "core/play_queue.h"
#include "player/player_tab_model.h"
#include "program_fixture.h"
#include "support/jack_test_server.h"
#include "transport/video_sync.h"

#include <fstream>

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
