// The stem player window with real clicks and drags over a player on a
// scripted device: the empty state, facts and meters per file, scrubbing that
// moves the player only at the release, the transport, the volume, closing
// that pauses, and the pictures of scripts/screens.sh.
#include "stems/stem_player_view.h"

#include "app/meter_bar.h"
#include "stems/stem_player.h"
#include "stems/stem_player_rules.h"
#include "stems/waveform_view.h"
#include "support/float_wav.h"
#include "support/scripted_audio.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace stem_player_view_test {

namespace {

// Writes a float WAV into the test's scratch folder and returns its path. Channel c carries a tone
// of 220 + 110·c Hz, so left and right differ, and the decay restarts every 12000 frames, four
// times a second at 48 kHz.
std::string stemFile(const std::string& name, int channels, double rate, double seconds) {
  const auto frames = size_t(std::lround(rate * seconds));
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)  // a beat of decaying tones, so the waveform has a shape
      planes[size_t(c)][i] = float(0.7 * std::exp(-double(i % 12000) / 3000.0) *
                                   std::sin(2 * M_PI * (220.0 + 110 * c) * double(i) / rate));
  const std::string path = testenv::scratchFolder("stem_player_view") + "/" + name;
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// Member order matters: members are built from top to bottom and destroyed from bottom to top, so
// the window, which owns the view, goes before the player the view works on.
struct ViewFixture {
  explicit ViewFixture(const char* language = "en") : language_(QString::fromLatin1(language)) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new StemPlayerView(player, &window);
    layout->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
  }
  // Runs before any member is destroyed, so playback stops while the view and the device still
  // exist.
  ~ViewFixture() { player.pause(); }

  // A missing widget is reported but still returned as null, so a caller that dereferences it
  // crashes right after the message.
  template <class T>
  T* find(const char* name) {
    T* w = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* name) { return find<QLabel>(name)->text(); }
  void click(const char* name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }
  bool waveformShown() { return view->findChild<QStackedWidget*>()->currentWidget() == find<WaveformView>("waveform"); }
  // Returns once the waveform has been computed and pending events have run. A failed ASSERT
  // leaves only this helper, not the calling test. The tests also rely on loading to start
  // playback: they pull blocks without clicking play.
  void load(const std::string& path) {
    player.load(path);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !player.waveform().isEmpty(); }));
    QCoreApplication::processEvents();
  }
  // Plays a few device blocks once the reader has them ready.
  void play(int blocks) {
    for (int i = 0; i < blocks; ++i) {
      // Without this wait the pull could outrun the reader, and the exact positions the tests
      // expect, 1024 frames per block, would not hold.
      ASSERT_TRUE(testenv::processEventsUntil([&] { return player.bufferedFrames() >= 1024; }));
      device->stream()->pull(1024);
    }
  }

  testenv::BundleLanguage language_;
  // Not owned: the backend belongs to the list handed to the player. Declared before the player so
  // that this null initialiser cannot overwrite the pointer the lambda stores.
  ScriptedAudioBackend* device = nullptr;
  TALVENStemPlayer player{TLVABOutput{[this] {
                                        auto backend = std::make_unique<ScriptedAudioBackend>("JACK");
                                        backend->listed = std::vector<AudioBackendDevice>{{"out", 2, true}};
                                        device = backend.get();
                                        std::vector<std::unique_ptr<AudioBackend>> list;
                                        list.push_back(std::move(backend));
                                        return list;
                                      },
                                      NullDevicePace::realTime, {}}};
  QWidget window;
  StemPlayerView* view = nullptr;
};

TEST(StemPlayerView, EmptyThenStereoThenMono) {
  ViewFixture f;
  EXPECT_EQ(f.view->size(), QSize(420, 240));
  EXPECT_EQ(f.text("name"), "—");
  EXPECT_EQ(f.text("facts"), "— · float · Mono");
  EXPECT_EQ(f.text("time"), "00:00:00.000  00F");
  // isVisible() is true only when every ancestor is shown too, which is why the fixture shows its
  // window.
  EXPECT_TRUE(f.find<MeterBar>("meterL")->isVisible());
  EXPECT_FALSE(f.find<MeterBar>("meterR")->isVisible());
  EXPECT_FALSE(f.waveformShown());
  EXPECT_TRUE(f.find<QLabel>("loading")->isVisible());

  struct Case {
    const char* file;
    int channels;
    double rate;
    const char* facts;
    bool twoMeters;
  };
  // Both files go through one player, stereo first, so the mono case also proves that the right
  // meter is hidden again.
  for (const Case& c : {Case{"Kick.wav", 2, 48000, "48 kHz · 32 bit · Stereo", true},
                        Case{"Vox.wav", 1, 44100, "44.1 kHz · 32 bit · Mono", false}}) {
    SCOPED_TRACE(c.file);
    f.player.load(stemFile(c.file, c.channels, c.rate, 1.0));
    // Checked before any event is processed after the load.
    EXPECT_FALSE(f.waveformShown()) << "the placeholder shows while the waveform is computed";
    ASSERT_TRUE(testenv::processEventsUntil([&] { return f.waveformShown(); }));
    EXPECT_EQ(f.text("name"), c.file);
    EXPECT_EQ(f.text("facts"), c.facts);
    EXPECT_EQ(f.find<MeterBar>("meterR")->isVisible(), c.twoMeters);
    EXPECT_EQ(f.find<WaveformView>("waveform")->peaks().size(), 600);
  }
}

TEST(StemPlayerView, ADragMovesTheTimeAndOnlyTheReleaseMovesThePlayer) {
  ViewFixture f;
  f.load(stemFile("Bass.wav", 2, 48000, 4.0));
  f.play(2);
  f.view->refresh();
  // Two blocks are 2048 frames, and 2048 / 48000 = 0.0427 s, shown as .043.
  EXPECT_EQ(f.text("time"), "00:00:00.043  01F");
  auto* wave = f.find<WaveformView>("waveform");
  const int w = wave->width();
  QTest::mousePress(wave, Qt::LeftButton, {}, QPoint(w / 4, 10));
  QTest::mouseMove(wave, QPoint(w / 2, 12));
  f.view->refresh();  // a tick during the drag keeps the finger's time
  EXPECT_TRUE(f.view->scrubbing());
  // The integer division matches the pixel sent to the mouse: at a width of 401 the pointer is at
  // 200, which gives 1.995 s rather than 2.
  const double half = 4.0 * (w / 2) / double(w);
  EXPECT_DOUBLE_EQ(f.view->scrubTime(), half);
  EXPECT_DOUBLE_EQ(wave->progress(), half / 4.0);
  EXPECT_EQ(f.player.currentFrame(), 2048) << "the player moved during the drag";
  QTest::mouseRelease(wave, Qt::LeftButton, {}, QPoint(w / 2, 12));
  EXPECT_FALSE(f.view->scrubbing());
  EXPECT_EQ(f.player.currentFrame(), int64_t(half * 48000));
  EXPECT_TRUE(f.player.isPlaying());
  // A plain click seeks at once.
  QTest::mouseClick(wave, Qt::LeftButton, {}, QPoint(w - 1, 5));
  // The last pixel lies just short of the end, so the expected frame stays below 192000.
  EXPECT_EQ(f.player.currentFrame(), int64_t(4.0 * (w - 1) / w * 48000));
}

TEST(StemPlayerView, TransportVolumeAndClosingPause) {
  ViewFixture f;
  f.load(stemFile("Pad.wav", 2, 48000, 2.0));
  f.play(3);
  f.click("stop");
  EXPECT_FALSE(f.player.isPlaying());
  EXPECT_EQ(f.player.currentFrame(), 3072);
  f.click("play");
  EXPECT_TRUE(f.player.isPlaying());
  EXPECT_EQ(f.player.currentFrame(), 3072) << "play resumes where stop left it";
  f.click("rewind");
  EXPECT_TRUE(f.player.isPlaying());
  EXPECT_EQ(f.player.currentFrame(), 0);
  // Rewind keeps the transport state: it went on playing above, and from a stop it must return to
  // 0 without starting.
  f.click("stop");
  f.player.seek(1.0);
  f.click("rewind");
  EXPECT_FALSE(f.player.isPlaying());
  EXPECT_EQ(f.player.currentFrame(), 0);

  auto* volume = f.find<QSlider>("volume");
  EXPECT_EQ(volume->value(), 800);
  volume->setFocus();
  QTest::keyClick(volume, Qt::Key_Home);
  EXPECT_EQ(f.player.volume(), 0.0f);
  QTest::keyClick(volume, Qt::Key_End);
  EXPECT_EQ(f.player.volume(), 1.0f);
  // The other direction: a volume set on the player moves the slider, whose steps are thousandths.
  f.player.setVolume(0.5f);
  EXPECT_EQ(volume->value(), 500);

  f.click("play");
  // Without playback running here, the pause expected after closing would prove nothing.
  ASSERT_TRUE(f.player.isPlaying());
  f.click("close");
  EXPECT_FALSE(f.player.isPlaying());
  EXPECT_FALSE(f.window.isVisible());
  // Closed in any other way.
  f.window.show();
  f.click("play");
  ASSERT_TRUE(f.player.isPlaying());
  f.window.close();
  EXPECT_FALSE(f.player.isPlaying());
  EXPECT_EQ(f.text("name"), "Pad.wav") << "the file stays loaded";
}

TEST(StemPlayerRules, FactsProgressBarsAndScrub) {
  // The rate is shown in kHz without trailing zeros, a depth of 0 reads as float, and anything
  // above one channel takes the stereo label, even six.
  EXPECT_EQ(stemFactsLine(48000, 24, 2, "M", "S"), "48 kHz · 24 bit · S");
  EXPECT_EQ(stemFactsLine(44100, 0, 1, "M", "S"), "44.1 kHz · float · M");
  EXPECT_EQ(stemFactsLine(22050.5, 16, 6, "M", "S"), "22.0505 kHz · 16 bit · S");
  EXPECT_EQ(stemFactsLine(0, 16, 0, "M", "S"), "— · 16 bit · M");
  // A duration of zero gives 0 instead of a division by zero, and a position past the end is held
  // at 1.
  EXPECT_EQ(stemPlayProgress(3, 0), 0);
  EXPECT_EQ(stemPlayProgress(3, 2), 1);
  EXPECT_EQ(stemPlayProgress(0.5, 2), 0.25);
  // Narrower than the bars: each still 1 wide, overlapping.
  EXPECT_EQ(waveformBar(10, 600, 300, 70, 0.5f), QRectF(5, 17.5, 1, 35));
  EXPECT_EQ(waveformBar(2, 4, 400, 70, 0.0f), QRectF(200, 34.5, 99, 1));
  EXPECT_EQ(waveformScrubFraction(-4, 200), 0);
  EXPECT_EQ(waveformScrubFraction(250, 200), 1);
  EXPECT_EQ(waveformScrubFraction(0, 0), 0);
}

TEST(StemPlayerScreens, PlayingAndEmpty) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    {
      // The inner scope ends this fixture before the next one starts, so the empty picture comes
      // from a fresh player and two language settings never overlap.
      ViewFixture f(language);
      f.load(stemFile("Lead Vocal.wav", 2, 48000, 6.0));
      f.player.seek(2.4);
      // Six blocks after the seek add 6144 frames, 0.128 s, so the picture shows about 2.528 s.
      f.play(6);
      f.view->refresh();
      testenv::saveScreen(*f.view, QStringLiteral("stem-player") + QString::fromLatin1(suffix));
    }
    ViewFixture f(language);
    testenv::saveScreen(*f.view, QStringLiteral("stem-player-empty") + QString::fromLatin1(suffix));
  }
}

}  // namespace

}  // namespace stem_player_view_test
