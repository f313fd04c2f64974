/*
 * Checks how a movie is kept in step with the transport, by comparing the calls that reach a fake
 * player. Follower joins the two: the sync object owns the fake, and reads transport time and
 * running state from fields the test sets. The table drives single ticks by hand, while the other
 * tests cover opening, closing, the offset and the timer that ticks while a movie is open. A tick
 * has an effect only once a movie has been opened, so the table opens one before it sets the
 * player's state.
 */
#include "fake_movie_player.h"
#include "transport/video_sync.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <cmath>
#include <limits>

namespace video_sync_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The two sources capture this, so a Follower must stay where it was built; a moved one would
// still read the old object.
struct Follower {
  Follower() {
    auto owned = std::make_unique<FakeMoviePlayer>();
    // Taken before ownership passes to the sync object, and valid as long as sync lives.
    player = owned.get();
    sync = std::make_unique<TALVENVideoSync>(std::move(owned));
    sync->timeSource = [this] { return transport_s; };
    sync->playingSource = [this] { return running; };
  }
  // Clears the list first, so that seeks made by open() or setOffset() don't count as calls of
  // this tick.
  std::vector<std::string> tickCalls() {
    player->calls.clear();
    sync->tick();
    return player->calls;
  }
  FakeMoviePlayer* player = nullptr;
  std::unique_ptr<TALVENVideoSync> sync;
  double transport_s = 0.0;
  bool running = false;
};

using Calls = std::vector<std::string>;

TEST(VideoSync, TickTable) {
  // The target is the transport time, with negative or nan taken as 0, plus the offset, and again
  // not below 0. So -4 with offset 0.5 gives 0.5, not 0. While running, a drift up to 0.1 s is
  // left alone; while standing, up to 1 ms.
  struct Case {
    const char* what;
    bool running;
    double rate, current, transport, offset;
    Calls calls;
  } cases[] = {
      {"running, player stopped: play, no seek within 0.1 s", true, 0, 10.05, 10, 0, {"play"}},
      {"running, player stopped, drifted", true, 0, 10.2, 10, 0, {"play", "seek 10.000000"}},
      {"running, player running, within 0.1 s", true, 1, 9.95, 10, 0, {}},
      {"running, player running, drifted", true, 1, 9.85, 10, 0, {"seek 10.000000"}},
      {"running, no valid time yet: play only", true, 0, nan, 10, 0, {"play"}},
      {"running, no valid time, already playing", true, 1, nan, 10, 0, {}},
      {"standing, player running: pause, hold within 1 ms", false, 1, 10.0005, 10, 0, {"pause"}},
      {"standing, player running, moved", false, 1, 10.002, 10, 0, {"pause", "seek 10.000000"}},
      {"standing, player stopped, in place", false, 0, 10.0, 10, 0, {}},
      {"standing, player stopped, moved", false, 0, 9.5, 10, 0, {"seek 10.000000"}},
      {"standing, no valid time: always seeks", false, 0, nan, 10, 0, {"seek 10.000000"}},
      {"offset added", false, 0, 0, 10, 2.5, {"seek 12.500000"}},
      {"negative transport followed as 0", false, 0, 1, -4, 0.5, {"seek 0.500000"}},
      {"offset below the transport: picture at 0", false, 0, 1, 2, -3, {"seek 0.000000"}},
      {"transport not a number followed as 0", false, 0, 1, nan, 0, {"seek 0.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Follower f;
    f.sync->open(QUrl::fromLocalFile("/movies/clip.mp4"));
    f.sync->setOffset(c.offset);
    f.running = c.running;
    // Set after open() and setOffset(), so whatever those did to the fake's state is overwritten.
    f.player->rateNow = c.rate;
    f.player->now = c.current;
    f.transport_s = c.transport;
    EXPECT_EQ(f.tickCalls(), c.calls);
  }
}

TEST(VideoSync, OpenCloseAndOffset) {
  Follower f;
  QSignalSpy urls(f.sync.get(), &TALVENVideoSync::urlChanged);
  QSignalSpy offsets(f.sync.get(), &TALVENVideoSync::offsetSecChanged);
  f.transport_s = 3.0;

  // Without a movie the offset is stored and the empty player seeks; ticks do nothing.
  f.sync->setOffset(-1.25);
  // 3.0 - 1.25 = 1.75.
  EXPECT_EQ(f.player->calls, (Calls{"seek 1.750000"}));
  EXPECT_EQ(offsets.count(), 1);
  EXPECT_TRUE(f.tickCalls().empty());

  f.sync->open(QUrl::fromLocalFile("/movies/first.mov"));
  EXPECT_EQ(f.sync->fileName(), "first.mov");
  EXPECT_EQ(f.player->item, "/movies/first.mov");
  EXPECT_DOUBLE_EQ(f.player->seeks.back(), 1.75);  // the stored offset applies

  f.player->calls.clear();
  f.sync->close();
  EXPECT_EQ(f.player->calls, (Calls{"pause", "item "}));
  EXPECT_TRUE(f.sync->url().isEmpty());
  EXPECT_TRUE(f.sync->fileName().isEmpty());
  EXPECT_DOUBLE_EQ(f.sync->offsetSec(), -1.25);  // kept for the next movie
  EXPECT_TRUE(f.tickCalls().empty());

  f.transport_s = 5.0;
  f.sync->open(QUrl::fromLocalFile("/movies/second.m4v"));
  // The kept offset meets the new transport time: 5.0 - 1.25 = 3.75.
  EXPECT_DOUBLE_EQ(f.player->seeks.back(), 3.75);
  // Two opens and one close.
  EXPECT_EQ(urls.count(), 3);
}

TEST(VideoSync, OneFollowTimerWhileOpen) {
  Follower f;
  auto timers = [&] {
    int running = 0;
    for (QTimer* timer : f.sync->findChildren<QTimer*>()) running += timer->isActive() ? 1 : 0;
    return running;
  };
  EXPECT_EQ(timers(), 0);
  f.sync->open(QUrl::fromLocalFile("/movies/a.mp4"));
  // Opening over an open movie must not start a second timer, which would tick twice as often.
  f.sync->open(QUrl::fromLocalFile("/movies/b.mp4"));
  EXPECT_EQ(timers(), 1);
  EXPECT_EQ(f.sync->findChildren<QTimer*>().size(), 1);
  f.sync->close();
  EXPECT_EQ(timers(), 0);
  f.sync->open(QUrl::fromLocalFile("/movies/a.mp4"));
  EXPECT_EQ(timers(), 1);
  // Reopening uses the same timer object again, so repeated use doesn't pile up children.
  EXPECT_EQ(f.sync->findChildren<QTimer*>().size(), 1);
}

}  // namespace

}  // namespace video_sync_test
