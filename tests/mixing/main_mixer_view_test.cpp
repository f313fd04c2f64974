// The per-speaker desk driven by clicks: its strips for each output mode and
// rig, the mutes and master switches and their mirrors in the hub, the fader
// laws and read-outs, and the meters under a master mute.
#include "mixing/main_mixer_view.h"

#include "app/db_fader.h"
#include "app/iso_slider.h"
#include "app/meter_bar.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "mixer/mixer_fixture.h"
#include "scene3d/space_monitor_hub.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace main_mixer_view_test {
namespace {

// Asks channel by channel through isSpeakerMuted, channels counted from 1, and returns a set so
// that it compares directly with hub.speakerMuted(). A mute on a channel outside 1 to 64 would not
// show up here.
std::set<int64_t> playerMutes() {
  std::set<int64_t> channels;
  for (int64_t ch = 1; ch <= 64; ++ch)
    if (isSpeakerMuted(ch)) channels.insert(ch);
  return channels;
}

// The view is built on the rig, the hub and the meters, so it is declared after them and is
// destroyed before them.
struct MainMixerFixture : ::testing::Test {
  SpeakerRig rig;
  SpaceMonitorHub hub;
  std::array<std::atomic<float>, 16> meters{};
  std::unique_ptr<MainMixerView> view;

  void SetUp() override {
    // The player state is global and outlives a test, so each test starts from these values. Both
    // gains at 1.0 mean read-outs of 0.0 dB.
    mutedSpeakers = 0;
    outputMuted = false;
    outputDimmed = false;
    masterVolume = 1.0f;
    mixerVolume = 1.0f;
    useRig("binaural", {});
  }
  void TearDown() override {
    // The view goes first, so that the resets below run with no desk on the rig. SetUp then clears
    // what the test left in the globals.
    view.reset();
    SetUp();
  }
  void useRig(const QString& mode, const TALVENRigSpeakerList& speakers) {
    rig.setSpeakers(speakers);
    rig.setOutputMode(mode);
    // Speakers and mode reach the desk only with this call; setSpeakers alone leaves its strips as
    // they are.
    rig.apply();
  }
  void open() {
    view = std::make_unique<MainMixerView>(hub, rig, meters);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  std::vector<MainMixerStrip> shown() const {
    std::vector<MainMixerStrip> strips;
    for (const auto& s : view->strips()) {
      strips.push_back(s.strip);
      // Every call also checks that each strip's label shows the name the strip carries.
      EXPECT_EQ(s.name->text(), s.strip.name);
    }
    return strips;
  }
  // The hub mirrors what the player state holds.
  void expectMirrored() const {
    EXPECT_EQ(hub.speakerMuted(), playerMutes());
    EXPECT_EQ(hub.masterMuted(), outputMuted.load());
    EXPECT_EQ(hub.masterDimmed(), outputDimmed.load());
  }
  // Each click is followed by the mirror check, so a switch that changes the player state but not
  // the fixture's hub fails at once.
  void click(QAbstractButton* button) const {
    QTest::mouseClick(button, Qt::LeftButton);
    expectMirrored();
  }
  // Gives the first strip on the channel, which matters when two speakers share one, and nullptr
  // when no strip has it. Look the button up again after a rebuild instead of keeping the pointer.
  QAbstractButton* muteOf(int64_t ch) const {
    for (const auto& s : view->strips())
      if (s.strip.ch == ch) return s.mute;
    return nullptr;
  }
};

// The channels come in the order 3, 1, 4, 2, so a desk that kept the list's order would fail the
// sorted cases.
const TALVENRigSpeakerList kUnsorted{{"C", 3, 0, 0, 1}, {"L", 1, -1, 0, 1}, {"LFE", 4, 0, -1, 0}, {"R", 2, 1, 0, 1}};

}  // namespace

TEST_F(MainMixerFixture, StripsFollowTheOutputModeAndTheRig) {
  using S = std::vector<MainMixerStrip>;
  const S pair{{1, "L"}, {2, "R"}};
  // In the last case A and A2 share channel 2: both get a strip, after B on channel 1 and in the
  // order of the list.
  const struct {
    const char* name;
    const char* mode;
    TALVENRigSpeakerList speakers;
    S strips;
  } cases[] = {
      {"auto with a rig", "auto", kUnsorted, pair},
      {"binaural with a rig", "binaural", kUnsorted, pair},
      {"rig, sorted by channel", "rig", kUnsorted, {{1, "L"}, {2, "R"}, {3, "C"}, {4, "LFE"}}},
      {"rig without speakers", "rig", {}, pair},
      {"two speakers on one channel", "rig", {{"A", 2, 0, 0, 0}, {"B", 1, 0, 0, 0}, {"A2", 2, 0, 0, 0}},
       {{1, "B"}, {2, "A"}, {2, "A2"}}},
  };
  open();
  // One view lives through all cases, so each case starts from the row the case before left. The
  // desk opens with the L and R pair, which the first two cases expect too; the row has to change
  // from the third on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useRig(QString::fromLatin1(c.mode), c.speakers);
    // The row is rebuilt once the rig has published what it applies.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return shown() == c.strips; }, 10000)) << shown().size();
  }
}

// The desk shows the rig that plays: an edit of the speakers waits for the
// rig's application (the sheet's Done), which rebuilds the strips at once, and
// the rebuilt M button mutes the applied channel.
TEST_F(MainMixerFixture, TheDeskFollowsTheAppliedRigNotItsEdits) {
  using S = std::vector<MainMixerStrip>;
  useRig("rig", kUnsorted);
  open();
  const S before{{1, "L"}, {2, "R"}, {3, "C"}, {4, "LFE"}};
  ASSERT_EQ(shown(), before);
  TALVENRigSpeakerList edited = kUnsorted;
  // Channel 3 leaves the rig and channel 5 joins it, so the old and the new row differ in one
  // strip each.
  edited[0] = {"Ls", 5, -1, 0, -1};
  rig.setSpeakers(edited);
  // Runs whatever is queued, so that an unchanged row means the edit was held back and not that a
  // rebuild was still waiting.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(), before);
  rig.apply();
  // No events are processed after apply(), so a rebuild that was only queued would fail here.
  EXPECT_EQ(shown(), (S{{1, "L"}, {2, "R"}, {4, "LFE"}, {5, "Ls"}}));
  click(muteOf(5));
  EXPECT_TRUE(isSpeakerMuted(5));
  EXPECT_FALSE(isSpeakerMuted(3));
}

TEST_F(MainMixerFixture, MutesAndMasterSwitchesMirrorIntoTheHub) {
  useRig("rig", kUnsorted);
  open();
  expectMirrored();
  click(muteOf(3));
  EXPECT_EQ(playerMutes(), (std::set<int64_t>{3}));
  // The colour is written as alpha, red, green, blue: d9 is 217, and 217 / 255 is 0.85.
  EXPECT_TRUE(muteOf(3)->styleSheet().contains(QStringLiteral("#d9ff0000")));  // red at 85 %
  click(view->muteAll());
  // Channel 3 was muted already and stays in the set, so mute all sets the mutes and does not
  // toggle them.
  EXPECT_EQ(playerMutes(), (std::set<int64_t>{1, 2, 3, 4}));
  click(view->unmuteAll());
  EXPECT_TRUE(playerMutes().empty());
  click(view->masterDim());
  EXPECT_TRUE(outputDimmed.load());
  click(view->masterMute());
  EXPECT_TRUE(outputMuted.load());
  EXPECT_EQ(view->masterReadout()->text(), QStringLiteral("MUTE"));
  click(view->masterMute());
  // The dim from above was not switched off, yet the read-out is back at the fader's 0.0: it shows
  // the gain of 1.0 without the dim.
  EXPECT_EQ(view->masterReadout()->text(), QStringLiteral("0.0"));
}

TEST_F(MainMixerFixture, MuteAllWithoutRigSpeakersMutesNothing) {
  open();
  ASSERT_EQ(view->strips().size(), 2u);
  click(view->muteAll());
  EXPECT_TRUE(playerMutes().empty());
}

TEST_F(MainMixerFixture, AMuteSurvivesClosingAndReopening) {
  useRig("rig", kUnsorted);
  open();
  click(muteOf(2));
  view.reset();
  SpaceMonitorHub freshHub;  // a hub that never saw the mute: showing mirrors it
  // Built by hand, because open(), click() and expectMirrored() work with the fixture's hub.
  view = std::make_unique<MainMixerView>(freshHub, rig, meters);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  EXPECT_EQ(freshHub.speakerMuted(), (std::set<int64_t>{2}));
  EXPECT_TRUE(muteOf(2)->styleSheet().contains(QStringLiteral("#d9ff0000")));
  EXPECT_FALSE(muteOf(1)->styleSheet().contains(QStringLiteral("#d9ff0000")));
  // freshHub is a local and dies before the fixture does, so the view that uses it has to go
  // first.
  view.reset();
}

TEST_F(MainMixerFixture, FadersAtTheTopAndTheirReadouts) {
  open();
  IsoSlider* master = view->masterFader()->slider();
  // A click on the top row, y = 0, sets the fader to its maximum. For the master that is a gain of
  // 1.0, or 0 dB.
  QTest::mouseClick(master, Qt::LeftButton, {}, {master->width() / 2, 0});
  EXPECT_EQ(masterVolume.load(), 1.0f);
  EXPECT_EQ(view->masterReadout()->text(), QStringLiteral("0.0"));
  IsoSlider* mixer = view->mixerFader()->slider();
  QTest::mouseClick(mixer, Qt::LeftButton, {}, {mixer->width() / 2, 0});
  // The mixer fader reaches higher than the master: +6 dB is 10^(6/20) = 1.99526.
  EXPECT_NEAR(mixerVolume.load(), 1.99526f, 1e-4f);
  EXPECT_EQ(view->mixerReadout()->text(), QStringLiteral("6.0"));
  // Rows count from 0, so height - 1 is the lowest one. It gives a true 0, not just a small gain.
  QTest::mouseClick(mixer, Qt::LeftButton, {}, {mixer->width() / 2, mixer->height() - 1});
  EXPECT_EQ(mixerVolume.load(), 0.0f);
  EXPECT_EQ(view->mixerReadout()->text(), QStringLiteral("\u2212\u221E"));
}

TEST(MainMixer, ReadoutsAndLevels) {
  // A gain of 0.0001 is -80 dB and still reads as minus infinity; 0.000101 is -79.91 dB and is the
  // first to show a number. The infinity text uses the typographic minus sign, the numbers a plain
  // hyphen.
  const struct {
    float gain;
    const char* text;
  } readouts[] = {{0.0f, "\u2212\u221E"}, {0.0001f, "\u2212\u221E"}, {0.000101f, "-79.9"}, {0.5f, "-6.0"},
                  {1.0f, "0.0"},          {1.9952623f, "6.0"}};
  for (const auto& r : readouts) EXPECT_EQ(faderReadout(r.gain), QString::fromUtf8(r.text)) << r.gain;

  std::array<std::atomic<float>, 16> live{};
  live[0] = 0.5f;
  live[15] = 0.25f;
  const std::vector<float> hubLevels(20, 0.3f);
  // The level is the greater of the hub's and the live one. Channel 1 takes the live 0.5 over 0.3,
  // channel 16 the hub's 0.3 over 0.25. Channel 17 has no live meter and uses the hub alone; 21 is
  // past both, and 0 and below are no channels, so they give 0.
  const struct {
    int64_t ch;
    float level;
  } levels[] = {{1, 0.5f}, {2, 0.3f}, {16, 0.3f}, {17, 0.3f}, {21, 0.0f}, {0, 0.0f}, {-3, 0.0f}};
  for (const auto& l : levels) EXPECT_EQ(mainMixerLevel(l.ch, hubLevels, live), l.level) << l.ch;
}

TEST_F(MainMixerFixture, MutesDropTheRenderedMeters) {
  useRig("rig", kUnsorted);
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  mixertest::addObject(*mixer, "a", mixertest::sine(440, 48000, 0.5f), 0, 0, 1);
  mixer->updateAudibility();
  mixertest::playOpen(*mixer);
  view = std::make_unique<MainMixerView>(hub, rig, mixer->channelMeters());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  renderOffline(*mixer, 4096, 512);
  view->refreshLevels();
  float before = 0;
  for (const auto& s : view->strips()) before = std::max(before, mainMixerLevel(s.strip.ch, hub.levels(), mixer->channelMeters()));
  ASSERT_GT(before, 0.01f);
  // A muted speaker's meter reads 0 from the next block on.
  const int64_t loud = [&] {
    for (const auto& s : view->strips())
      if (mixer->channelMeters()[size_t(s.strip.ch - 1)].load() > 0.01f) return s.strip.ch;
    // 0 is no channel, so the assertion below stops the test before it indexes the meters with
    // loud - 1.
    return int64_t(0);
  }();
  ASSERT_GT(loud, 0);
  click(muteOf(loud));
  renderOffline(*mixer, 512, 512);
  EXPECT_EQ(mixer->channelMeters()[size_t(loud - 1)].load(), 0.0f);
  // The speaker is unmuted again, so that the fall measured next comes from the master mute alone.
  // Twenty passes of half a second are 10 s, or nearly 17 times the release of 0.6 s; e^-16.7 is
  // about 6e-8, far below the limit of 1e-4.
  click(muteOf(loud));
  click(view->masterMute());
  // The meters fall with their release (0.6 s to 1/e) once the output gain is 0.
  for (int half = 0; half < 20; ++half) renderOffline(*mixer, 48000 / 2, 512);
  for (const auto& s : view->strips())
    EXPECT_LT(mainMixerLevel(s.strip.ch, hub.levels(), mixer->channelMeters()), 1e-4f) << s.strip.ch;
  // The view reads the meters of a mixer that is local to this test, so it must be gone before the
  // mixer is.
  view.reset();
}

// Meters read on the main thread while another thread renders: run it under
// ThreadSanitizer (SANITIZE=thread scripts/test.sh mixing).
TEST_F(MainMixerFixture, LevelsReadWhileTheMixerRuns) {
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  mixertest::addObject(*mixer, "a", mixertest::sine(440, 20 * 48000, 0.5f), 0, 0, 1);
  mixer->updateAudibility();
  mixertest::playOpen(*mixer);
  // The view is not shown here; the test calls refreshLevels itself.
  view = std::make_unique<MainMixerView>(hub, rig, mixer->channelMeters());
  std::atomic<bool> stop{false};
  std::thread render([&] {
    // The pointers lead into the planes' own storage, so the planes must not be resized once the
    // pointers are taken.
    std::vector<std::vector<float>> planes(16, std::vector<float>(256));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    // Paced near real time, so that the sound lasts while the view reads.
    while (!stop.load()) {
      mixer->renderBlock(pointers.data(), 16, 256);
      // A block of 256 frames lasts 5.3 ms at 48 kHz and the pause at least 2 ms, so rendering
      // runs at most about 2.7 times as fast as real time.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  float seen = 0;
  testenv::processEventsUntil(
      [&] {
        view->refreshLevels();
        for (const auto& strip : view->strips())
          seen = std::max(seen, mainMixerLevel(strip.strip.ch, hub.levels(), mixer->channelMeters()));
        return seen > 0.01f;
      },
      20000);
  // Stop and join come before the check and the clean-up: the thread uses the mixer, and leaving
  // the scope with a joinable std::thread would end the program. That is also why nothing between
  // start and join may return early, as an ASSERT would.
  stop = true;
  render.join();
  EXPECT_GT(seen, 0.01f);
  view.reset();
}

}  // namespace main_mixer_view_test
