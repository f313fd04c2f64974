// The play tab's tick on a scripted object mixer: the end of an item by the
// repeat mode, when an overlap of the next package is armed, the stop in the
// last instant, scrubbing, a streamed current item, and the overlap of two
// packages rendered by the mixer (fades measured by NumPy).
#include "mixer/offline_render.h"
#include "player/player_cache_key.h"
#include "player/player_deck_fixture.h"

namespace player_tab_tick_test {

using Calls = std::vector<std::string>;

class PlayerTickTest : public PlayerDeckTest {
 protected:
  // A queue of n packages of 10 s, each one track; the current one started.
  // The entry of item `unprepared` is not made.
  PlayerTabModel& queueAndStart(int n, int current, const QString& repeat, int crossfade, int unprepared = -1) {
    PlayerTabModel& model = makeDeckModel();
    for (int i = 0; i < n; ++i) {
      const QString item = packageItem(QStringLiteral("p%1").arg(i));
      if (i != unprepared) unpack(item, 10.0, {"t" + std::to_string(i)});
      talvenQueueAdd(item);
    }
    model.setRepeatMode(repeat);
    model.setCrossfadeSec(crossfade);
    startAndSettle(current);
    EXPECT_EQ(model.activeIndex(), current);
    EXPECT_EQ(model.deckDuration(), 10.0);
    started();
    runFade(model);
    return model;
  }
};

TEST_F(PlayerTickTest, AnItemThatPlaysOutGivesWayByTheRepeatMode) {
  struct Case {
    const char* name;
    int items, current;
    const char* repeat;
    bool scrubbing;
    std::vector<int> starts;
  };
  const std::vector<Case> cases = {
      {"off, last item: it stays current", 3, 2, "off", false, {}},
      {"off, an item before the last", 3, 1, "off", false, {2}},
      {"all, last item: the first", 3, 2, "all", false, {0}},
      {"all, a queue of one: itself", 1, 0, "all", false, {0}},
      {"one: itself", 3, 1, "one", false, {1}},
      {"while scrubbing", 3, 0, "off", true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talvenQueueClear();
    PlayerTabModel& model = queueAndStart(c.items, c.current, c.repeat, 4);
    model.setIsScrubbing(c.scrubbing);
    model.setScrubProgress(0.9);
    playheadAt(3.0);
    model.tick();
    EXPECT_TRUE(model.playing());
    EXPECT_DOUBLE_EQ(model.scrubProgress(), c.scrubbing ? 0.9 : 0.3);
    // The render thread reaches the content's end between two ticks and stops.
    playheadAt(9.95);
    mixer.isPlaying = false;
    model.tick();
    EXPECT_DOUBLE_EQ(model.scrubProgress(), c.scrubbing ? 0.9 : 0.995);
    settle();
    EXPECT_FALSE(model.overlapTried());
    EXPECT_EQ(started(), c.starts);
    EXPECT_EQ(model.activeIndex(), c.starts.empty() ? c.current : c.starts.front());
    EXPECT_EQ(mixer.isPlaying.load(), !c.starts.empty());
  }
}

TEST_F(PlayerTickTest, AnOverlapIsArmedOnlyWhereTheNextPackageCanCrossIn) {
  struct Case {
    const char* name;
    int items, current;
    const char* repeat;
    int crossfade;
    bool scrubbing;
    int next;  // the index armed; -1 none
  };
  const std::vector<Case> cases = {
      {"the next package", 3, 0, "off", 4, false, 1},
      {"while scrubbing", 3, 0, "off", 4, true, 1},
      {"last item, off", 2, 1, "off", 4, false, -1},
      {"last item, all: the first", 2, 1, "all", 4, false, 0},
      {"a queue of one, all", 1, 0, "all", 4, false, -1},
      {"repeat one", 2, 0, "one", 4, false, -1},
      {"crossfade 0", 2, 0, "off", 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talvenQueueClear();
    PlayerTabModel& model = queueAndStart(c.items, c.current, c.repeat, c.crossfade);
    const int64_t serial = model.deckSerial();
    model.setIsScrubbing(c.scrubbing);
    model.setScrubProgress(0.1);
    // Just before the crossfade's start nothing happens; from it on the tick arms.
    playheadAt(10.0 - c.crossfade - 0.05);
    model.tick();
    EXPECT_FALSE(model.overlapTried());
    playheadAt(10.0 - c.crossfade + 0.05);
    model.tick();
    EXPECT_EQ(model.overlapTried(), c.next >= 0);
    settle();
    ASSERT_EQ(model.nextDeck().has_value(), c.next >= 0);
    EXPECT_EQ(model.nextIdx(), c.next);
    EXPECT_DOUBLE_EQ(model.scrubProgress(), c.scrubbing ? 0.1 : std::min((10.0 - c.crossfade + 0.05) / 10.0, 1.0));
    if (c.next < 0) continue;
    EXPECT_EQ(model.nextDeck()->prefix, "D" + std::to_string(serial) + "/");
    EXPECT_EQ(model.deckSerial(), serial + 1);
    // Armed once per item.
    model.tick();
    settle();
    EXPECT_EQ(model.deckSerial(), serial + 1);
  }
}

TEST_F(PlayerTickTest, ANextPackageNotUnpackedYetIsArmedOnceItsWarmUpHasMadeIt) {
  PlayerTabModel& model = queueAndStart(2, 0, "off", 4, /*unprepared=*/1);
  const QString next = playQueue[1];
  playheadAt(7.0);
  model.tick();
  settle();
  EXPECT_FALSE(model.overlapTried());
  EXPECT_FALSE(model.nextDeck());
  model.tick();
  EXPECT_FALSE(model.overlapTried()) << "every tick asks again";
  unpack(next, 10.0, {"n"});
  playheadAt(7.5);
  model.tick();
  EXPECT_TRUE(model.overlapTried());
  settle();
  ASSERT_TRUE(model.nextDeck());
  EXPECT_EQ(model.nextDeck()->keys, Calls{"D0/n"});
  EXPECT_DOUBLE_EQ(model.nextDeck()->startSec, 7.7);
  EXPECT_EQ(model.durMap().value(next), 10.0);
  EXPECT_EQ(calls_->taken(calls_->calls).back(), "showDeckBalls t0 D0/n");
  EXPECT_EQ(playerSceneObjects, (Calls{"t0", "D0/n"}));
}

TEST_F(PlayerTickTest, TheTickWaitsWhileAnotherTabShows) {
  PlayerTabModel& model = queueAndStart(2, 0, "off", 4);
  currentTab = TALVENMainTab::create;
  playheadAt(9.95);
  model.tick();
  mixer.isPlaying = false;
  model.tick();
  settle();
  EXPECT_FALSE(model.overlapTried());
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(model.scrubProgress(), 0.0);
}

TEST_F(PlayerTickTest, AStopInTheLastInstantCountsAsTheEndAndAnEarlierOneDoesNot) {
  struct Case {
    double elapsed;
    std::vector<int> starts;
  };
  for (const Case& c : {Case{9.8, {1}}, Case{9.0, {}}}) {
    SCOPED_TRACE(c.elapsed);
    talvenQueueClear();
    // Without a crossfade, so no overlap takes the end over.
    PlayerTabModel& model = queueAndStart(2, 0, "off", 0);
    playheadAt(c.elapsed);
    model.tick();
    model.stop();
    EXPECT_EQ(calls_->taken(calls_->calls), Calls{"pauseMixer"});
    model.tick();
    settle();
    EXPECT_EQ(started(), c.starts);
    EXPECT_FALSE(model.playing());
  }
}

TEST_F(PlayerTickTest, ItemsStartFadingTheCurrentOneOutOnlyWhilePlayingWithACrossfade) {
  struct Case {
    int crossfade;
    bool playing;
    bool fadesOut;
  };
  for (const Case& c : {Case{4, true, true}, Case{0, true, false}, Case{4, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.crossfade << " " << c.playing);
    talvenQueueClear();
    PlayerTabModel& model = queueAndStart(3, 0, "off", c.crossfade);
    mixer.isPlaying = c.playing;
    model.tick();
    model.setHint(QStringLiteral("earlier"));
    // Outside the queue: nothing, the hint stays.
    model.startItem(-1);
    model.startItem(3);
    EXPECT_EQ(model.hint(), "earlier");
    EXPECT_FALSE(model.fadeTimer());
    model.startItem(2);
    EXPECT_EQ(model.hint(), "");
    EXPECT_EQ(model.fadeTimer() != nullptr, c.fadesOut);
    if (c.fadesOut) {
      EXPECT_EQ(started(), std::vector<int>{});
      // Half the crossfade: 60 beats down to silence, then the item.
      int beats = 0;
      for (; model.fadeTimer() && beats < 100; ++beats) model.fadeStep();
      EXPECT_EQ(beats, 60);
      EXPECT_EQ(model.fadeGain(), 0.0f);
    }
    settle();
    EXPECT_EQ(started(), std::vector<int>{2});
  }
}

// A streamable package lists no deck keys: its objects play on to their own
// end under the next deck, neither faded nor silenced by the hand-over.
TEST_F(PlayerTickTest, AStreamedItemPlaysOnUnderTheNextDeck) {
  PlayerTabModel& model = makeDeckModel();
  const QString stream = streamable(QStringLiteral("s.tlvd"), 3, std::nullopt, false);  // 12 s
  talvenQueueAdd(stream);
  talvenQueueAdd(cachedPackage(QStringLiteral("after"), 10.0, {"n"}));
  model.startItem(0);
  EXPECT_EQ(model.deckDuration(), 12.0);
  EXPECT_TRUE(model.deckKeys().empty());
  // The streamer's object, as the package streamer adds it.
  TALVENVoiceMixer::ObjectDescription sound;
  sound.playback.frameCount = 12 * 48000;
  ASSERT_TRUE(mixer.addObject("STR/a", sound));
  mixer.isPlaying = true;
  playheadAt(8.5);
  model.tick();
  settle();
  ASSERT_TRUE(model.nextDeck());
  const auto stem = [&](const std::string& key) -> const TALVENVoiceMixer::SoundObject& {
    return mixer.object(mixer.objectSlots().at(key));
  };
  EXPECT_EQ(stem("STR/a").playback.fadeOutFrames, 0);
  playheadAt(12.0);
  model.tick();
  EXPECT_FALSE(model.nextDeck());
  EXPECT_EQ(model.activeIndex(), 1);
  EXPECT_EQ(model.deckKeys(), Calls{"D0/n"});
  EXPECT_TRUE(stem("STR/a").enabled);
  EXPECT_TRUE(model.nowInfo().isEmpty());
}

// Two packages of 8 s cross over 4 s: the tick arms the next deck at the
// first tick 4 s before the end, the deck starts 0.2 s after that playhead and
// rises linearly over 4 s while the current one falls over its last 4 s; at
// the end the old keys fall silent, and a second later they are gone. The
// playhead runs on: no seek. A third package follows under the next prefix.
TEST_F(PlayerTickTest, TwoPackagesCrossLinearlyOverTheCrossfadeWithoutASeek) {
  PlayerTabModel& model = makeDeckModel();
  // Frequencies of whole cycles in a 0.1 s window, so NumPy reads each deck's level apart.
  talvenQueueAdd(cachedPackage(QStringLiteral("one"), 8.0, {"a"}, 440, 8.0));
  talvenQueueAdd(cachedPackage(QStringLiteral("two"), 8.0, {"b"}, 660, 8.0));
  talvenQueueAdd(cachedPackage(QStringLiteral("three"), 8.0, {"c"}, 880, 8.0));
  model.setCrossfadeSec(4);
  startAndSettle(0);
  ASSERT_EQ(model.activeIndex(), 0);
  runFade(model);
  ASSERT_EQ(TALVEN_FADE_GAIN.load(), 1.0f);
  mixer.setBedChannel("a", 1);
  mixer.refreshAllGains();
  mixer.transportRamp = 1.0f;

  constexpr int64_t tickFrames = 3168;  // 66 ms
  std::vector<double> armedAt;
  std::vector<int64_t> committedAt;
  bool silencedAtOnce = true;
  const RenderPlanes out = renderOffline(mixer, 48000 * 14, 96, 3, [&](int64_t first) {
    streams.pass();
    if (first % tickFrames != 0) return;
    const bool before = model.overlapTried();
    const bool hadNext = model.nextDeck().has_value();
    const std::vector<std::string> current = model.deckKeys();
    model.tick();
    if (!before && model.overlapTried()) {
      armedAt.push_back(static_cast<double>(first) / 48000);
      settle();  // the deck opens on the pool and is installed on this thread
      EXPECT_TRUE(model.nextDeck());
      const std::string key = model.nextDeck() ? model.nextDeck()->keys.front() : "";
      mixer.setBedChannel(key, static_cast<int>(armedAt.size()) + 1);
      mixer.refreshAllGains();
    }
    if (hadNext && !model.nextDeck()) {
      committedAt.push_back(first);
      for (const std::string& key : current)
        if (const auto found = mixer.objectSlots().find(key); found != mixer.objectSlots().end())
          silencedAtOnce = silencedAtOnce && !mixer.object(found->second).enabled;
    }
  });
  ASSERT_EQ(armedAt.size(), 2u);
  ASSERT_EQ(committedAt.size(), 2u);
  EXPECT_TRUE(silencedAtOnce);
  EXPECT_EQ(mixer.masterPlayhead.load(), 48000 * 14) << "a seek moved the playhead";
  EXPECT_EQ(model.activeIndex(), 2);
  EXPECT_EQ(model.deckKeys(), Calls{"D1/c"});
  EXPECT_NEAR(model.deckStart(), armedAt[1] + 0.2, 1e-9);
  EXPECT_NEAR(armedAt[0], 4.0, 0.07);
  EXPECT_GE(static_cast<double>(committedAt[0]) / 48000, 8.0);
  EXPECT_TRUE(mixer.hasObject("a")) << "freed a second later, not at once";
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !mixer.hasObject("a"); }, 3000));
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !mixer.hasObject("D0/b"); }, 3000));
  EXPECT_EQ(streams.source("D0/b"), nullptr);
  EXPECT_TRUE(mixer.hasObject("D1/c"));

  const std::string dir = testenv::scratchFolder("player_overlap");
  for (size_t c = 0; c < 3; ++c)
    std::ofstream(dir + "/out" + std::to_string(c) + ".f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(out[c].data()), static_cast<std::streamsize>(out[c].size() * sizeof(float)));
  // Each channel's level of its own tone per 0.1 s window, against the line
  // the crossfade should draw: deck 1 falls over 4 … 8 s, deck 2 rises over
  // s … s + 4 (s = arm + 0.2) and falls over its last 4 s like deck 1.
  const std::string script =
      "import numpy as np\n"
      "d, w = '" + dir + "', 4800\n"
      "arm = [" + std::to_string(armedAt[0]) + ", " + std::to_string(armedAt[1]) + "]\n"
      "def level(c, hz):\n"
      "    x = np.fromfile(d + '/out%d.f32' % c, dtype='<f4').astype(np.float64)\n"
      "    n = len(x) // w\n"
      "    t = np.arange(w) / 48000.0\n"
      "    s, k = np.sin(2 * np.pi * hz * t), np.cos(2 * np.pi * hz * t)\n"
      "    return np.array([2 * np.hypot(x[i*w:(i+1)*w] @ s, x[i*w:(i+1)*w] @ k) / w for i in range(n)])\n"
      "def want(start, rise, fall):\n"
      "    mid = (np.arange(14 * 10) + 0.5) / 10\n"
      "    up = np.clip((mid - start) / 4.0, 0, 1) if rise else np.where(mid >= start, 1.0, 0.0)\n"
      "    down = np.clip((start + 8.0 - mid) / 4.0, 0, 1) if fall else 1.0\n"
      "    return np.minimum(up, down) * np.where(mid < start + 8.0, 1.0, 0.0)\n"
      "full = np.median(level(0, 440)[5:35])  # deck 1 before its fade: every deck's tone at full level\n"
      "worst = 0.0\n"
      "for c, hz, start, rise, fall in ((0, 440, 0.0, False, True), (1, 660, arm[0] + 0.2, True, True),\n"
      "                                 (2, 880, arm[1] + 0.2, True, False)):\n"
      "    got = level(c, hz)\n"
      "    err = np.abs(got / full - want(start, rise, fall))\n"
      "    # windows that straddle a start or an end are left out\n"
      "    mid = (np.arange(len(got)) + 0.5) / 10\n"
      "    keep = (np.abs(mid - start) > 0.1) & (np.abs(mid - start - 8.0) > 0.1) & (np.abs(mid - start - 4.0) > 0.1)\n"
      "    worst = max(worst, err[keep].max())\n"
      "print('%.4f' % worst)\n";
  std::string output;
  ASSERT_EQ(testenv::runPython(script, &output), 0) << output;
  EXPECT_LT(testenv::numberIn(output), 0.03) << output;
}

// A deck still opening when another item starts is never installed.
TEST_F(PlayerTickTest, AnOverlapOpenedForAStartNoLongerCurrentIsDropped) {
  PlayerTabModel& model = queueAndStart(3, 0, "off", 4);
  playheadAt(6.5);
  model.tick();
  ASSERT_TRUE(model.overlapTried());
  model.playItem(2);
  settle();
  EXPECT_FALSE(model.nextDeck());
  EXPECT_FALSE(mixer.hasObject("D0/t1"));
  EXPECT_EQ(model.activeIndex(), 2);
}

// The overlap asks for the ready entry only: what is not unpacked or
// imported yet, and the kinds that play without an entry, give none.
TEST_F(PlayerTabTest, TheReadyCacheFolderOfAnItemIsFoundAndNeverBuilt) {
  const QString unpacked = fresh(QStringLiteral("in.tlv")), packed = fresh(QStringLiteral("out.tlv"));
  const QString adm = fresh(QStringLiteral("scene.wav")), mc = fresh(QStringLiteral("six.wav"));
  const QString lift = fresh(QStringLiteral("song.wav")), stream = fresh(QStringLiteral("s.tlvd"));
  for (const QString& path : {unpacked, packed, adm, mc, lift, stream}) std::ofstream(path.toStdString()) << "x";
  makeEntry(playerCacheFolder(unpacked));
  makeEntry(playerCacheEntryFolder(adm, QStringLiteral("adm_")));
  makeEntry(playerCacheEntryFolder(lift, QStringLiteral("lift_")));
  makeEntry(playerCacheEntryFolder(stream, QStringLiteral("adm_")));
  struct Case {
    QString path;
    PlayerItemKind kind;
    std::optional<QString> folder;
  };
  const std::vector<Case> cases = {
      {unpacked, PlayerItemKind::tlv, playerCacheFolder(unpacked)},
      {packed, PlayerItemKind::tlv, std::nullopt},
      {adm, PlayerItemKind::adm, playerCacheEntryFolder(adm, QStringLiteral("adm_"))},
      {mc, PlayerItemKind::mc, std::nullopt},
      {lift, PlayerItemKind::lift, playerCacheEntryFolder(lift, QStringLiteral("lift_"))},
      {lift, PlayerItemKind::av, std::nullopt},
      {stream, PlayerItemKind::tlvd, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(playerCacheKey(c.path, c.kind), c.folder);
  }
  EXPECT_FALSE(QFileInfo::exists(playerCacheFolder(packed)));
  EXPECT_FALSE(QFileInfo::exists(playerCacheEntryFolder(mc, QStringLiteral("mc_"))));
}

}  // namespace player_tab_tick_test
