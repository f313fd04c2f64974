// The play tab's transport on a scripted object mixer: next and previous by
// the queue's ends and the repeat mode, previous restarting at the deck's own
// start after 3 s, play/pause, stop, repeat, shuffle, mute and volume.
#include "mixer/offline_render.h"
#include "player/player_deck_fixture.h"

#include <QTest>

#include <algorithm>

namespace player_tab_transport_test {

using Calls = std::vector<std::string>;

// Tests read results back from two records, started() for the decks begun and calls_ for the
// service calls made. Reading either empties it, so a bare started() after the setup drops the
// setup's own starts.
class PlayerTransportTest : public PlayerDeckTest {
 protected:
  // A queue of n packages of 10 s, each one track.
  PlayerTabModel& queue(int n) {
    // The model is new each time but the queue is process-wide and is only added to here, so a
    // test that calls this in a loop clears the queue first.
    PlayerTabModel& model = makeDeckModel();
    for (int i = 0; i < n; ++i)
      talvenQueueAdd(cachedPackage(QStringLiteral("q%1").arg(i), 10.0, {"t" + std::to_string(i)}));
    return model;
  }
  // The playhead once the mixer has taken its commands (one block, paused).
  int64_t appliedPlayhead() {
    // Paused, the block applies the pending commands without moving the playhead on. The mixer
    // stays paused afterwards; a test that goes on playing has to set isPlaying again.
    mixer.isPlaying = false;
    renderOffline(mixer, 96, 96, 2);
    return mixer.masterPlayhead.load();
  }
};

TEST_F(PlayerTransportTest, NextAndPreviousMoveByTheQueueAndTheRepeatMode) {
  enum Action { next, previous };
  struct Case {
    const char* name;
    int current;
    const char* repeat;
    Action action;
    double played_s;
    std::vector<int> starts;
  };
  // The queue holds items 0 to 2. An empty starts list means that no deck begins and the current
  // item stays. Repeat "one" does not hold back a press of next or previous: from 1 they go to 2
  // and 0.
  const std::vector<Case> cases = {
      {"next on the last, off: it plays on", 2, "off", next, 1, {}},
      {"next on the last, all", 2, "all", next, 1, {0}},
      {"next with one", 1, "one", next, 1, {2}},
      {"next with nothing current", -1, "off", next, 0, {0}},
      {"previous with one", 1, "one", previous, 1, {0}},
      {"previous at 2 s", 2, "off", previous, 2, {1}},
      {"previous on the first, all", 0, "all", previous, 1, {2}},
      {"previous on the first, off", 0, "off", previous, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talvenQueueClear();
    PlayerTabModel& model = queue(3);
    model.setRepeatMode(c.repeat);
    // With -1 no item is started, so the model keeps its state of nothing current.
    if (c.current >= 0) startAndSettle(c.current);
    started();
    playheadAt(c.played_s);
    c.action == next ? model.next() : model.previous();
    settle();
    EXPECT_EQ(started(), c.starts);
    EXPECT_EQ(model.activeIndex(), c.starts.empty() ? c.current : c.starts.front());
  }
}

// After an overlap the current deck began at 6.7 s of the mixer's timeline:
// a restart goes there, not to 0; so does the rewind after a stop.
TEST_F(PlayerTransportTest, PreviousAfterThreeSecondsRestartsAtTheDecksOwnStart) {
  PlayerTabModel& model = queue(2);
  startAndSettle(0);
  playheadAt(6.5);
  // This tick, 3.5 s before the end of the 10 s item, gets the second deck ready; the tick at 10.0
  // s makes it the current one. The settle between them lets the deck finish loading.
  model.tick();
  settle();
  ASSERT_TRUE(model.nextDeck());
  playheadAt(10.0);
  model.tick();
  ASSERT_EQ(model.activeIndex(), 1);
  ASSERT_DOUBLE_EQ(model.deckStart(), 6.7);
  // Computed from deckStart() and not from a literal 6.7, so that the cast truncates the model's
  // own value; it comes to about 321,600 frames.
  const auto deckStartFrame = static_cast<int64_t>(model.deckStart() * 48000);
  started();

  // 11.7 s on the mixer's timeline is 5.0 s into this deck. That is past the 3 s limit, so
  // previous restarts the item, while 2.0 s further down moves to item 0.
  playheadAt(6.7 + 5.0);
  EXPECT_DOUBLE_EQ(model.playedSeconds(), 5.0);
  model.previous();
  EXPECT_EQ(appliedPlayhead(), deckStartFrame);
  // Playing with a crossfade: the item fades out first.
  playheadAt(6.7 + 2.0);
  model.previous();
  EXPECT_TRUE(model.fadeTimer());
  runFade(model);
  settle();
  EXPECT_EQ(started(), std::vector<int>{0});
}

TEST_F(PlayerTransportTest, PlayPauseAndStopActOnTheMixer) {
  PlayerTabModel& model = makeDeckModel();
  // Nothing current and an empty queue: nothing.
  model.togglePlay();
  EXPECT_TRUE(calls_->taken(calls_->calls).empty());
  talvenQueueAdd(cachedPackage(QStringLiteral("a"), 10.0, {"a"}));
  talvenQueueAdd(cachedPackage(QStringLiteral("b"), 10.0, {"b"}));
  // With items queued but none current, the toggle starts the first one. The steps below need the
  // mixer running, hence the ASSERT.
  model.togglePlay();
  settle();
  EXPECT_EQ(started(), std::vector<int>{0});
  ASSERT_TRUE(mixer.isPlaying.load());

  struct Step {
    const char* name;
    std::function<void()> before;
    Calls calls;
  };
  // The steps are a chain on one model: the first pauses what is playing, the second resumes from
  // that pause, and the third sets up its own paused, empty mixer.
  const std::vector<Step> steps = {
      {"playing: pause", [] {}, {"pauseMixer"}},
      {"paused: play on", [] {}, {"playMixer"}},
      {"emptied meanwhile: the tracks again, then play", [&] {
         mixer.isPlaying = false;
         mixer.resetObjects();
       }, {"feedVoiceMixer", "playMixer"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.before();
    model.togglePlay();
    EXPECT_EQ(calls_->taken(calls_->calls), step.calls);
  }

  // Stop: a pause at once, the rewind to the deck's start 50 ms later.
  appliedPlayhead();
  // appliedPlayhead() has paused the mixer, and stop is to be tried on a playing one.
  mixer.isPlaying = true;
  playheadAt(4.0);
  model.stop();
  EXPECT_EQ(calls_->taken(calls_->calls), Calls{"pauseMixer"});
  EXPECT_EQ(appliedPlayhead(), 4 * 48000);
  // Waiting in the event loop lets the 50 ms timer fire, with 100 ms to spare. This deck began at
  // 0, so the rewind ends there.
  QTest::qWait(150);
  EXPECT_EQ(appliedPlayhead(), 0);
}

TEST_F(PlayerTransportTest, RepeatCyclesHereAndProcessWideAndTheSpaceMonitorOpensForThePlayer) {
  PlayerTabModel& model = makeDeckModel();
  // The model starts at "off", so three presses come full circle. Each press has to change both
  // the model's text and the process-wide enum.
  const std::vector<std::pair<QString, TALVENRepeatMode>> cycle = {
      {"all", TALVENRepeatMode::all}, {"one", TALVENRepeatMode::one}, {"off", TALVENRepeatMode::off}};
  for (const auto& [name, mode] : cycle) {
    model.cycleRepeat();
    EXPECT_EQ(model.repeatMode(), name);
    EXPECT_EQ(repeatMode, mode);
  }
  model.openSpaceMonitor();
  EXPECT_TRUE(spaceMonitorFromPlayer);
  EXPECT_EQ(calls_->taken(calls_->calls), Calls{"openWindow spaceMonitor"});
}

TEST_F(PlayerTransportTest, ShuffleReordersTheQueueAndTheCurrentItemStaysCurrent) {
  // One item has no other order to take. With 40, a shuffle that happens to leave the order as it
  // was is practically ruled out, so the test may demand a change.
  for (const int items : {1, 40}) {
    SCOPED_TRACE(items);
    talvenQueueClear();
    PlayerTabModel& model = makeDeckModel();
    for (int i = 0; i < items; ++i) talvenQueueAdd(fresh(QStringLiteral("s%1.wav").arg(i)));
    const QStringList before = playQueue;
    const int current = items / 2;
    model.setActiveIndex(current);
    const qint64 rev = model.rev();
    model.toggleShuffle();
    EXPECT_TRUE(model.shuffleOn());
    EXPECT_TRUE(shuffleOn);
    // Compared by path, since the item's index moves with it.
    EXPECT_EQ(playQueue[static_cast<qsizetype>(model.activeIndex())], before[current]);
    EXPECT_EQ(model.rev(), rev + 1);
    // Equal once sorted means that the shuffle neither lost nor doubled an item.
    QStringList sorted = playQueue, sortedBefore = before;
    std::sort(sorted.begin(), sorted.end());
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(sorted, sortedBefore);
    if (items == 1) {
      EXPECT_EQ(playQueue, before);
    } else {
      EXPECT_NE(playQueue, before);
    }
    // Off again: the shuffled order stays.
    const QStringList shuffled = playQueue;
    model.toggleShuffle();
    EXPECT_FALSE(shuffleOn);
    EXPECT_EQ(playQueue, shuffled);
  }
}

TEST_F(PlayerTransportTest, MuteRestoresTheVolumeAndTheSliderUnmutes) {
  PlayerTabModel& model = makeDeckModel();
  struct Step {
    const char* name;
    std::function<void()> act;
    double volume;
    bool muted;
  };
  // Each step starts from the volume and mute state the last one left. Mute brings back 0.6, but
  // not a volume as small as 0.005: unmuting then gives 0.7. Likewise a slider value of 0.008 is
  // taken over without lifting the mute, while 0.3 lifts it.
  const std::vector<Step> steps = {
      {"slider to 0.6", [&] { model.setVolume(0.6); }, 0.6, false},
      {"mute", [&] { model.toggleMute(); }, 0.0, true},
      {"unmute: the volume before", [&] { model.toggleMute(); }, 0.6, false},
      {"slider to 0.005", [&] { model.setVolume(0.005); }, 0.005, false},
      {"mute at 0.005", [&] { model.toggleMute(); }, 0.0, true},
      {"unmute: 0.7", [&] { model.toggleMute(); }, 0.7, false},
      {"mute", [&] { model.toggleMute(); }, 0.0, true},
      {"slider to 0.008 while muted: still muted", [&] { model.setVolume(0.008); }, 0.008, true},
      {"slider to 0.3 while muted: unmuted", [&] { model.setVolume(0.3); }, 0.3, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_DOUBLE_EQ(model.volume(), step.volume);
    EXPECT_EQ(model.muted(), step.muted);
    EXPECT_FLOAT_EQ(masterVolume.load(), static_cast<float>(step.volume));
  }
}

}  // namespace player_tab_transport_test
