// The play tab's media player path through the model: fades, the info lines,
// the balls, the loudness match, and the window that shows the picture.
#include "core/loudness_cache.h"
#include "core/player_state.h"
#include "core/localized_text.h"
#include "core/player_cache_size.h"
#include "core/settings_mirrors.h"
#include "core/scan_track.h"
#include "core/shared_routines.h"
#include "player/audio_peek.h"
#include "player/file_info_lines.h"
#include "player/player_av_engine.h"
#include "player/player_import_cache.h"
#include "player/player_tab_fixture.h"
#include "player/player_video_window.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "transport/player_layer_view.h"
#include "transport/video_sync.h"

#include <QSlider>
#include <QTest>

namespace player_tab_media_test {

namespace {

// Beats of the running fade until it ends; the values it passed through.
std::vector<float> runFade(PlayerTabModel& model, int most = 1000) {
  // The cap ends the loop if a fade never drops its timer, so a broken fade gives 1000 values and
  // a failed comparison instead of a hang.
  std::vector<float> gains;
  while (model.fadeTimer() && most-- > 0) {
    model.fadeStep();
    gains.push_back(model.fadeGain());
  }
  return gains;
}

}  // namespace

// Adds a real media player to the fixture, where av_ is null by default and plain files stay
// silent. A test that wants sound or pictures calls engine() first.
class PlayerTabMediaTest : public PlayerTabTest {
 protected:
  // The order matters: the base teardown destroys the model, which holds a plain pointer to the
  // engine, so the engine may go only after it. The loudness switch is process-wide and would
  // carry over into the next test.
  void TearDown() override {
    lufsNormalizeOn.store(false);
    PlayerTabTest::TearDown();
    engine_.reset();
  }
  // Call this before makeModel(): the services copy av_ when the model is built, so an engine made
  // later would not reach that model. The fixture keeps ownership, and a second call would destroy
  // the engine the first one returned.
  PlayerAVEngine& engine(NullDevicePace pace = NullDevicePace::realTime) {
    engine_ = std::make_unique<PlayerAVEngine>(TLVABOutput{{}, pace, {}});
    av_ = engine_.get();
    return *engine_;
  }
  // The arguments reach the shell as written, so a filter holding brackets or commas needs its own
  // quotes. Only the output path is quoted here.
  QString made(const QString& name, const std::string& arguments) {
    const QString path = fresh(name);
    testenv::commandOutput("ffmpeg -v error -y " + arguments + " '" + path.toStdString() + "'");
    return path;
  }
  std::unique_ptr<PlayerAVEngine> engine_;
};

TEST_F(PlayerTabMediaTest, FadesMoveInBeatsOfAThirtiethAndANewFadeGoesOnFromWhereTheOldStood) {
  PlayerTabModel& model = makeModel();
  LogCapture log;
  int firstDone = 0, secondDone = 0;
  // The beats are stepped by hand and no events are processed in between, so the timer adds none
  // of its own and the counts are exact. At 30 beats a second, 2 s make 60.
  model.startFade([&] { ++firstDone; }, 0.0f, 2.0);
  EXPECT_EQ(model.fadeTimer()->interval(), 33);
  EXPECT_EQ(model.fadeTimer()->timerType(), Qt::PreciseTimer);
  // The object mixer's path: every beat writes its gain where the mixer reads
  // it, and none writes a line to the user's log.
  std::vector<float> gains, mixerGains;
  while (model.fadeTimer() && gains.size() < 1000) {
    model.fadeStep();
    gains.push_back(model.fadeGain());
    mixerGains.push_back(TALVEN_FADE_GAIN.load());
  }
  ASSERT_EQ(gains.size(), 60u);
  // Compared exactly, so the expectation is spelled as a float interpolation: one beat of 60 from
  // 1 to 0 leaves about 0.9833. The last beat must land on 0 itself, with no rounding rest.
  EXPECT_EQ(gains.front(), 1.0f + (0.0f - 1.0f) * 1.0f / 60.0f);
  EXPECT_EQ(gains.back(), 0.0f);
  EXPECT_EQ(mixerGains, gains);
  EXPECT_EQ(firstDone, 1);
  EXPECT_EQ(log.messages(), std::vector<std::string>{});

  // 0.02 s is less than one beat (0.02 times 30 is 0.6), yet the fade still takes one beat,
  // reaches its target and completes.
  model.startFade([&] { ++firstDone; }, 1.0f, 0.02);
  EXPECT_EQ(runFade(model), std::vector<float>{1.0f});
  EXPECT_EQ(firstDone, 2);

  // Stopped after 30 of its 60 beats, this fade stands at 0.5. The next one covers the remaining
  // 0.5 in 30 beats, so its first value is about 0.5167 and the gain does not jump.
  model.startFade([&] { ++firstDone; }, 0.0f, 2.0);
  for (int beat = 0; beat < 30; ++beat) model.fadeStep();
  EXPECT_FLOAT_EQ(model.fadeGain(), 0.5f);
  model.startFade([&] { ++secondDone; }, 1.0f, 1.0);
  gains = runFade(model);
  ASSERT_EQ(gains.size(), 30u);
  EXPECT_FLOAT_EQ(gains.front(), 0.5f + 0.5f / 30.0f);
  EXPECT_EQ(firstDone, 2) << "the replaced fade never completes";
  EXPECT_EQ(secondDone, 1);

  // The capture ends before logging is switched off and the stored lines are cleared, so the last
  // check sees only what this fade adds. The fade also shows that an empty completion and a length
  // of zero are accepted.
  log.finish();
  logEnabled = false;
  talvenClearLogLines();
  model.startFade({}, 0.5f, 0.0);
  runFade(model);
  EXPECT_TRUE(talvenLogLines().empty());
}

TEST_F(PlayerTabMediaTest, TheMediaPlayersVolumeIsVolumeTimesFadeTimesLoudnessMatch) {
  PlayerAVEngine& av = engine();
  PlayerTabModel& model = makeModel();
  const QString song = wav("song.wav", 2);
  talvenQueueAdd(song);
  // Set before the start to show that the user's volume does not leak through: the fade gain is 0
  // at first, and the product with 0.8 is still 0.
  model.setVolume(0.8);
  model.playItem(0);
  EXPECT_EQ(model.engine(), "av");
  EXPECT_EQ(av.volume(), 0.0f) << "the item starts silent";
  EXPECT_EQ(av.rate(), 1.0);
  EXPECT_EQ(model.activeIndex(), 0);
  ASSERT_NE(model.fadeTimer(), nullptr);
  for (int beat = 0; beat < 30; ++beat) model.fadeStep();  // half of the 2 s fade-in
  EXPECT_FLOAT_EQ(model.fadeGain(), 0.5f);
  // A volume change in the middle of a fade applies at once, at the fade's present gain: 0.6 times
  // 0.5 gives 0.3, before the loudness match.
  model.setVolume(0.6);
  EXPECT_FLOAT_EQ(av.volume(), 0.6f * 0.5f * model.avLoudGain());
  model.setMuted(true);
  EXPECT_EQ(av.volume(), 0.0f);
  // Each beat sets the volume again, so a beat during mute must keep the player at 0 and not bring
  // the sound back.
  model.fadeStep();
  EXPECT_EQ(av.volume(), 0.0f);
}

TEST_F(PlayerTabMediaTest, TheChannelCountBringsTheInfoLinesAndTwoBallsUpToStereo) {
  PlayerAVEngine& av = engine();
  PlayerTabModel& model = makeModel();
  const QString mono = made("mono.wav", "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*441*t):s=48000:d=3' -c:a pcm_f32le");
  const QString six = made("six.mp4", "-f lavfi -i 'sine=d=0.5:sample_rate=48000' "
                                      "-af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a aac");
  struct Case {
    QString path;
    int channels;
    std::string balls;
  };
  // Both cases run on one model. Lines left over from the mono file would end the wait below too
  // early, and the channel check would then read 1 where 6 is expected.
  for (const Case& c : {Case{mono, 1, "showSpaceBalls avL avR"}, Case{six, 6, "showSpaceBalls"}}) {
    SCOPED_TRACE(c.channels);
    talvenQueueClear();
    talvenQueueAdd(c.path);
    model.playItem(0);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.nowInfo().isEmpty(); }));
    EXPECT_EQ(model.nowInfo().front(), talvenLocalizedFormat("player_info_channels", {c.channels}));
    // Starting an item already clears the balls, so only the last call tells what the channel
    // count led to. Taking the list also empties it for the next case.
    EXPECT_EQ(calls_->taken(calls_->calls).back(), c.balls);
  }
  // The mono file: the same peak on both sides.
  talvenQueueClear();
  talvenQueueAdd(mono);
  model.playItem(0);
  // The levels are written while the sound plays, so the check waits until they pass 0.4. The
  // tone's amplitude is 0.5, and the tolerance of 0.005 is one percent of that.
  ASSERT_TRUE(testenv::processEventsUntil([] { return avPeakLevels[0].load() > 0.4f; }));
  EXPECT_EQ(avPeakLevels[0].load(), avPeakLevels[1].load());
  EXPECT_NEAR(avPeakLevels[0].load(), 0.5f, 0.005f);
  av.stop();
}

// A line appears only for what is known. A duration of 0 leaves out the length but keeps the size,
// and a file that does not exist gives no lines at all.
TEST_F(PlayerTabMediaTest, InfoLinesShowLengthAndSizeThenRateAndDepthThenTheOriginator) {
  const QString bwf = made("bwf.wav", "-f lavfi -i 'sine=sample_rate=48000:d=65' -ac 2 -c:a pcm_s24le -write_bext 1 "
                                      "-metadata originator=Recorder -metadata description=Take");
  const QString described = made("described.wav", "-f lavfi -i 'sine=sample_rate=44100:d=1' -c:a pcm_s16le "
                                                  "-write_bext 1 -metadata description=Take");
  // Sizes on both sides of the unit change, counted in steps of 1024: 1536 MB reads 1.5 GB, while
  // 700 MB stays in MB.
  const QString big = fresh("big.m4a"), middle = fresh("middle.m4a");
  for (const auto& [path, bytes] : {std::pair{big, int64_t(1536) << 20}, std::pair{middle, int64_t(700) << 20}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));  // sparse
  }
  // These two are peeked first because their rate, depth and text lines are expected below. The
  // first carries both an originator and a description and shows the originator; the second has
  // only a description, which takes that place.
  for (const QString& path : {bwf, described}) peekAudio(path.toStdString());
  const QString bwfSize = playerCacheSizeText(QFileInfo(bwf).size());
  const QString dot = QStringLiteral(" \u00B7 ");
  struct Case {
    QString path;
    double duration;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {bwf, 65.4, {"01:05" + dot + bwfSize, "48 kHz" + dot + "24 bit", "Recorder"}},
      {described, 1.0, {"00:01" + dot + playerCacheSizeText(QFileInfo(described).size()), "44 kHz" + dot + "16 bit", "Take"}},
      {bwf, 0.0, {bwfSize, "48 kHz" + dot + "24 bit", "Recorder"}},
      {big, 0.0, {"1.5 GB"}},
      {middle, 0.0, {"700 MB"}},
      {fresh("gone.wav"), 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(fileInfoLines(c.path, c.duration), c.lines);
  }
}

// The match is ten to the power of the distance to the target over 20. From -20 to -14 LUFS is 6
// dB, a gain of 1.9953; from -1 it is -13 dB, or 0.2239. At -80 the gain stays 1 rather than a
// lift of 66 dB.
TEST_F(PlayerTabMediaTest, ACachedLoudnessSetsTheMatchAndAnUnmeasuredItemIsMeasuredTwoSecondsLater) {
  engine();
  PlayerTabModel& model = makeModel();
  lufsNormalizeOn.store(true);
  lufsTargetLUFS.store(-14.0f);
  // The loudness scan stands in with the measurement each file should give.
  float next = 0;
  // The scan answers at once with next, which is captured by reference, so each case sets its own
  // result before it measures.
  scanProjectLoudness.fill([&](std::vector<TALVENScanTrack>, TALVENScanProgress, TALVENScanCompletion done, double) {
    done(next);
  });
  struct Case {
    float lufs, gain;
  };
  for (const Case& c : {Case{-20, 1.9953f}, Case{-80, 1.0f}, Case{-1, 0.2239f}}) {
    SCOPED_TRACE(c.lufs);
    // A fresh file for each case, so a loudness cached for an earlier one cannot answer for it.
    const QString song = wav("measured.wav", 2);
    next = c.lufs;
    measurePlayerItemLoudness(song, nullptr);
    talvenQueueClear();
    talvenQueueAdd(song);
    // A value no start would leave behind, so the 1 checked below must have been written by
    // playItem.
    playerLoudnessGain.store(3.0f);
    model.playItem(0);
    EXPECT_EQ(playerLoudnessGain.load(), 1.0f) << "the object mixer's match is off";
    EXPECT_NEAR(model.avLoudGain(), c.gain, 0.0005f);
  }
  scanProjectLoudness.clear();
  // Taking the reads empties the list, and the length reads in it are dropped. Each call therefore
  // reports only the measurements since the call before.
  const auto measurements = [&] {
    std::vector<std::string> found;
    for (const std::string& read : calls_->taken(calls_->reads))
      if (read.starts_with("loudness ")) found.push_back(read);
    return found;
  };
  EXPECT_EQ(measurements(), std::vector<std::string>{});

  const QString unmeasured = wav("unmeasured.wav", 2);
  talvenQueueClear();
  talvenQueueAdd(unmeasured);
  model.playItem(0);
  EXPECT_EQ(model.avLoudGain(), 1.0f);
  // 1.5 s lies below the delay of two seconds, and settling then lets any job that started early
  // report itself.
  QTest::qWait(1500);
  settle();
  EXPECT_EQ(measurements(), std::vector<std::string>{});
  // Each poll empties the recorded list, so the findings are gathered here; otherwise the poll
  // that ends the wait would also use up its evidence.
  std::vector<std::string> later;
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    QThreadPool::globalInstance()->waitForDone();
    for (const std::string& read : measurements()) later.push_back(read);
    return !later.empty();
  }, 5000));
  EXPECT_EQ(later, std::vector<std::string>{"loudness " + fileName(unmeasured)});
}

TEST_F(PlayerTabMediaTest, TheVideoWindowShowsTheMediaPlayersPictureOrTheSyncsAndControlsUnderThePointer) {
  PlayerAVEngine& av = engine();
  PlayerTabModel& model = makeModel();
  // Declared before the window, which is given both the sync and the engine, so that the window is
  // destroyed first.
  TALVENVideoSync sync;
  const QString film = made("film.mp4", "-f lavfi -i testsrc=d=2:s=64x48 -f lavfi -i 'sine=d=2' -c:v mpeg4 -c:a aac");
  talvenQueueAdd(film);
  model.playItem(0);
  PlayerVideoWindow window(sync, av);
  window.resize(640, 360);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.minimumSize(), QSize(480, 270));
  EXPECT_EQ(window.shownView(), &window.playerView());
  // The picture is decoded after the start, so the view stays empty for a while even though it is
  // already the one shown.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window.playerView().picture().picture().isNull(); }));
  // The pointer leaves the picture, then moves over it.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&window.playerView(), &leave);
  EXPECT_FALSE(window.playerView().controls().isVisible());
  // Two different points, so at least one of the moves changes the pointer's place wherever it
  // stood before.
  QTest::mouseMove(&window.playerView(), QPoint(320, 180));
  QTest::mouseMove(&window.playerView(), QPoint(330, 190));
  EXPECT_TRUE(window.playerView().controls().isVisible());
  // The first picture can show before the sound has moved past its start.
  const QSlider* slider = window.playerView().findChild<QSlider*>();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return slider->value() > 0; })) << "the slider shows where the sound is";

  // An opened sync takes the window over at once, before its first picture has arrived, and
  // closing it gives the window back to the media player.
  sync.open(QUrl::fromLocalFile(film));
  EXPECT_EQ(window.shownView(), &window.syncPicture());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window.syncPicture().picture().isNull(); }));
  sync.close();
  EXPECT_EQ(window.shownView(), &window.playerView());
  av.stop();
}

// The window "playerVideo" at its default size with a plain movie paused half
// way: player-video.png, and with the pointer over the picture:
// player-video-controls.png.
TEST_F(PlayerTabMediaTest, Screens) {
  PlayerAVEngine& av = engine();
  TALVENVideoSync sync;
  const QString film =
      made("screen.mp4", "-f lavfi -i testsrc=d=4:s=640x360:r=25 -f lavfi -i 'sine=d=4' -c:v mpeg4 -q:v 2 -c:a aac");
  av.load(film);
  // The seek to half way, 2 s into this film of 4 s, comes only after its length is known.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return av.duration() > 0; }));
  av.seek(0.5);
  PlayerVideoWindow window(sync, av);
  window.resize(960, 540);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window.playerView().picture().picture().isNull(); }));
  QTest::qWait(300);  // the picture at the seek's time
  // Without this the controls could still show in the first picture, if the pointer happens to
  // rest over the window.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&window.playerView(), &leave);
  testenv::saveScreen(window, QStringLiteral("player-video"));
  QTest::mouseMove(&window.playerView(), QPoint(480, 270));
  QTest::mouseMove(&window.playerView(), QPoint(490, 280));
  ASSERT_TRUE(window.playerView().controls().isVisible());
  testenv::saveScreen(window, QStringLiteral("player-video-controls"));
  av.stop();
}

}  // namespace player_tab_media_test
