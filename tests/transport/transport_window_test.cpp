// The floating transport under real mouse and key events, over a scripted
// mixer whose calls are recorded, with the clock in the test's hand.
#include "analysis/loudness.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "mixer/transport_values.h"
#include "project/timecode.h"
#include "transport/status_rules.h"
#include "transport/transport_parts.h"
#include "transport/transport_status_row.h"
#include "transport/transport_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace transport_window_test {
namespace {

using Calls = std::vector<std::string>;

// Builds a new window for each test on services that write their calls to a list. Tests change
// mixer or now_s, call refresh() and compare what the window shows; or they click and compare the
// recorded calls, order included.
class TransportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player state is global and survives between tests, so it is set before the window is
    // built. A scrubTime of -1 means that no scrub is under way.
    scrubTime = -1.0;
    transportTime = 0.0;
    outputMuted = false;
    masterVolume = 1.0f;
    playerLoopOn = false;
    motionEnabled = true;
    outputDeviceList.clear();
    TALVENPrefs::shared().setOutputDevice(QString());
    // The hook is global and captures this fixture, so TearDown has to clear it before the fixture
    // is destroyed.
    switchOutputDeviceHook.fill([this](const QString& name) { calls.push_back("switch " + name.toStdString()); });
    calls.clear();

    TransportServices services;
    // Hands out the current value of mixer. The recorded play, pause, stop and seek calls don't
    // change it, so a test that needs the mixer to react must set the fields itself.
    services.read = [this] { return mixer; };
    services.clock = [this] { return now_s; };
    // Feeding also raises objectsCreated, so the next click on play finds a mixer that is no
    // longer empty.
    services.feed = [this] {
      calls.push_back("feed");
      mixer.objectsCreated = 2;
    };
    services.play = [this] { calls.push_back("play"); };
    services.pause = [this] { calls.push_back("pause"); };
    services.stop = [this] { calls.push_back("stop"); };
    services.seek = [this](int64_t frame) { calls.push_back("seek " + std::to_string(frame)); };
    services.outputDevices = [this] { return systemDevices; };
    services.logOutputDevices = [this] { calls.push_back("log devices"); };
    services.applySpeakerMatrix = [this] { calls.push_back("speaker matrix"); };
    // Also puts the readings back to -70, the value the loudness group shows as a dash.
    services.resetLoudness = [this] {
      calls.push_back("reset loudness");
      liveMomentaryLUFS = liveShortTermLUFS = liveIntegratedLUFS = -70.0f;
    };
    window = std::make_unique<TransportWindow>(ThemeManager::shared(), TALVENPrefs::shared(), services);
    window->show();
    window->refresh();
  }

  void TearDown() override {
    // The window goes first, while the hook, the globals and the fixture members its services
    // capture still exist.
    window.reset();
    switchOutputDeviceHook.clear();
    scrubTime = -1.0;
    outputMuted = false;
    masterVolume = 1.0f;
  }

  QString shownTime() const { return window->timeDisplay()->text(); }
  // Expected times pass through formatTimecode at the current timecodeFPS, so the tests can state
  // plain seconds.
  static QString timecode(double t) { return QString::fromStdString(formatTimecode(true, t, timecodeFPS)); }
  // Turns a share of the bar's width into a point at half its height. The cast drops part pixels,
  // so exact expectations such as 2.5 s at a quarter of 10 s need a width divisible by 4.
  QPoint scrubPoint(double fraction) const {
    const auto* bar = window->scrubBar();
    return QPoint(static_cast<int>(fraction * bar->width()), bar->height() / 2);
  }
  void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Opens the device menu by a click and picks the entry whose text is given
  // (or only reads the entries when none is); returns every entry's text.
  QStringList useDeviceMenu(const QString& pick = {}) {
    QToolButton* button = window->status().deviceMenu;
    QStringList texts;
    // The click below opens the menu in a nested event loop and returns after the menu has closed.
    // The timer must therefore be set first: it fires inside that loop, reads the entries and
    // closes the menu. The captured locals are still alive, because this method is waiting in the
    // click.
    QTimer::singleShot(0, [&] {
      QMenu* menu = button->menu();
      // Separators are recorded as a dash, so that the expected lists also fix where the groups
      // are divided.
      for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions())
        if (!pick.isEmpty() && action->text() == pick) chosen = action;
      // A pick that matches no entry also ends in close(), without a failure here; the caller
      // notices by its own checks.
      if (chosen)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
      else
        menu->close();
    });
    // Blocks until the timer's function has picked an entry or closed the menu.
    QTest::mouseClick(button, Qt::LeftButton);
    return texts;
  }

  // What the window reads at its next refresh; the default values stand for an empty, stopped
  // mixer.
  TransportReading mixer;
  double now_s = 100.0;
  // What the system would report. It differs from outputDeviceList, which the menu lists, until
  // the refresh entry is chosen.
  std::vector<TALVENOutputDevice> systemDevices;
  Calls calls;
  std::unique_ptr<TransportWindow> window;
};

TEST_F(TransportWindowTest, ScrubbingLeavesTheMixerAloneUntilRelease) {
  // At 48000 frames per second this is a playhead at 2 s in 10 s of content, with the clock equal
  // to the anchor, so no time is added.
  mixer = {.playing = true, .playheadFrame = 96000, .anchorWall_s = 100.0, .objectsCreated = 1,
           .contentEndFrame = 480000};
  window->refresh();
  EXPECT_EQ(shownTime(), timecode(2.0));
  TransportScrubBar* bar = window->scrubBar();
  QTest::mousePress(bar, Qt::LeftButton, {}, scrubPoint(0.25));
  // A quarter of 10 s. The press alone already sets scrubTime, before the mouse moves.
  EXPECT_DOUBLE_EQ(scrubTime.load(), 2.5);
  QTest::mouseMove(bar, scrubPoint(0.5));
  EXPECT_DOUBLE_EQ(scrubTime.load(), 5.0);
  EXPECT_EQ(shownTime(), timecode(5.0));
  EXPECT_DOUBLE_EQ(bar->progress(), 0.5);
  EXPECT_TRUE(calls.empty());  // the mixer plays on from its own position
  QTest::mouseRelease(bar, Qt::LeftButton, {}, scrubPoint(0.5));
  // One seek for the whole drag: 0.5 × 10 s × 48000 = 240000 frames.
  EXPECT_EQ(calls, (Calls{"seek 240000"}));
  EXPECT_DOUBLE_EQ(scrubTime.load(), -1.0);
  // The release stores the new time here, although the scripted mixer still reports 2 s.
  EXPECT_DOUBLE_EQ(transportTime.load(), 5.0);
  EXPECT_EQ(shownTime(), timecode(2.0));  // the display follows the mixer again
}

TEST_F(TransportWindowTest, ReleasesBeyondTheEdgesSeekToTheEnds) {
  mixer.contentEndFrame = 480000;
  window->refresh();
  const int width = window->scrubBar()->width();
  struct Case {
    int x;
    // Positions outside the bar are held to its ends: 40 pixels past the right edge still gives
    // the content end, frame 480000, and 25 pixels left of it gives frame 0.
    const char* seek;
  } cases[] = {{width + 40, "seek 480000"}, {width, "seek 480000"}, {0, "seek 0"}, {-25, "seek 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    calls.clear();
    // A plain click is a drag of length 0; the release decides where to go.
    QTest::mousePress(window->scrubBar(), Qt::LeftButton, {}, scrubPoint(0.5));
    QTest::mouseRelease(window->scrubBar(), Qt::LeftButton, {}, QPoint(c.x, 8));
    EXPECT_EQ(calls, (Calls{c.seek}));
  }
}

TEST_F(TransportWindowTest, EmptyContentKeepsTheKnobAtTheEnd) {
  mixer.playheadFrame = 4800;  // 0.1 s, beyond the 0.001 s of no content
  window->refresh();
  // Without the limit, progress would be 0.1 / 0.001 = 100.
  EXPECT_DOUBLE_EQ(window->scrubBar()->progress(), 1.0);
  EXPECT_EQ(window->endTimeText()->text(), timecode(0.001));
}

TEST_F(TransportWindowTest, DisplayRunsOnBetweenBlocksButNotPastAStall) {
  mixer = {.playing = true, .playheadFrame = 48000, .anchorWall_s = 100.0, .objectsCreated = 1,
           .contentEndFrame = 480000};
  // The shown time is the playhead plus the clock's distance from the anchor, held between 0 and
  // 0.1 s. At 100.04 that is 1 + 0.04; at 103.0 the 3 s are cut to 0.1, so a stalled mixer stops
  // the display at 1.1; at 99.0, before the anchor, nothing is subtracted.
  struct Case {
    double now, shown;
  } cases[] = {{100.0, 1.0}, {100.04, 1.04}, {100.1, 1.1}, {103.0, 1.1}, {99.0, 1.0}};
  for (const Case& c : cases) {
    now_s = c.now;
    window->refresh();
    EXPECT_EQ(shownTime(), timecode(c.shown)) << c.now;
    EXPECT_EQ(window->currentTimeText()->text(), timecode(c.shown));
  }
}

TEST_F(TransportWindowTest, PlayFeedsAnEmptyMixerFirst) {
  auto* play = window->button(TransportWindow::playPause);
  EXPECT_EQ(play->symbol(), "play.fill");
  click(play);
  // The order matters: the objects have to be in the mixer before it starts.
  EXPECT_EQ(calls, (Calls{"feed", "play"}));
  calls.clear();
  click(play);  // objects present now, still not playing: only plays
  EXPECT_EQ(calls, (Calls{"play"}));
  calls.clear();
  // The recorded play call leaves the mixer stopped, so the test sets the running state by hand;
  // refresh() then turns the symbol to pause.
  mixer.playing = true;
  window->refresh();
  EXPECT_EQ(play->symbol(), "pause.fill");
  click(play);
  EXPECT_EQ(calls, (Calls{"pause"}));
  calls.clear();
  click(window->button(TransportWindow::toStart));
  click(window->button(TransportWindow::stop));
  click(window->button(TransportWindow::load));
  // The load button feeds without starting playback, and going to the start is a seek to frame 0.
  EXPECT_EQ(calls, (Calls{"seek 0", "stop", "feed"}));
}

TEST_F(TransportWindowTest, LoopAndMotionSwitches) {
  auto* loop = window->button(TransportWindow::loop);
  auto* motion = window->button(TransportWindow::motion);
  EXPECT_EQ(motion->symbol(), "figure.walk");
  EXPECT_EQ(motion->toolTip(), localized(QStringLiteral("motion_global_on")));
  // Read before the click, because the same button takes the accent colour once loop is on.
  const QColor offColor = loop->color();
  click(loop);
  click(motion);
  EXPECT_TRUE(playerLoopOn.load());
  EXPECT_FALSE(motionEnabled);
  EXPECT_EQ(loop->color(), themeColor(QStringLiteral("accent2")));
  EXPECT_NE(loop->color(), offColor);
  EXPECT_EQ(motion->symbol(), "figure.stand");
  EXPECT_EQ(motion->toolTip(), localized(QStringLiteral("motion_global_off")));
  // The second round of clicks shows that both are toggles and also puts the two globals back.
  click(loop);
  click(motion);
  EXPECT_FALSE(playerLoopOn.load());
  EXPECT_TRUE(motionEnabled);
}

TEST_F(TransportWindowTest, PeakMeterShowsTheLoudestChannel) {
  mixer.peak = 0.95f;
  window->refresh();
  // Tone and level are compared together: 0.95 is in the red range and the level is passed on
  // unchanged.
  EXPECT_EQ(window->peakMeter()->reading(), (PeakMeterReading{MeterTone::red, 0.95f}));
}

TEST_F(TransportWindowTest, DeviceMenuEntries) {
  const QString systemDefault = localized(QStringLiteral("prefs_system_default"));
  const QString refresh = localized(QStringLiteral("prefs_refresh_devices"));
  const QString hint = localized(QStringLiteral("dev_airplay_hint"));
  // These prefixes are part of the entry text, three spaces standing in for the check mark, so a
  // pick by text has to include them.
  const QString check = QStringLiteral("\u2713 "), blank = QStringLiteral("   ");
  struct Case {
    const char* what;
    std::vector<TALVENOutputDevice> list;
    QString stored;
    QStringList entries;
    QString label;
  } cases[] = {
      {"system default",
       {{1, "Dummy A"}, {2, "Dummy B"}},
       "",
       {check + systemDefault, "—", blank + "Dummy A", blank + "Dummy B", "—", refresh, "—", hint},
       systemDefault},
      {"a device",
       {{1, "Dummy A"}, {2, "Dummy B"}},
       "Dummy B",
       {blank + systemDefault, "—", blank + "Dummy A", check + "Dummy B", "—", refresh, "—", hint},
       "Dummy B"},
      {"a stored name the system no longer offers",
       {{1, "Dummy A"}},
       "Gone",
       {blank + systemDefault, "—", blank + "Dummy A", "—", refresh, "—", hint},
       "Gone"},
      {"no devices", {}, "", {check + systemDefault, "—", "—", refresh, "—", hint}, systemDefault},
  };
  // The test calls no refresh between setting the list and opening the menu, so the entries have
  // to be built from the current state. With the stored name "Gone" no entry is checked, yet the
  // button still shows that name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    outputDeviceList = c.list;
    TALVENPrefs::shared().setOutputDevice(c.stored);
    EXPECT_EQ(useDeviceMenu(), c.entries);
    EXPECT_EQ(window->status().deviceMenu->text(), c.label);
  }
}

TEST_F(TransportWindowTest, ChoosingAndRefreshingDevices) {
  outputDeviceList = {{1, "Dummy A"}, {2, "Dummy B"}};
  useDeviceMenu(QStringLiteral("   Dummy A"));
  EXPECT_EQ(TALVENPrefs::shared().outputDevice(), "Dummy A");
  EXPECT_EQ(window->status().deviceMenu->text(), "Dummy A");
  useDeviceMenu(QStringLiteral("\u2713 Dummy A"));  // again: stored and switched once more
  useDeviceMenu(QStringLiteral("   ") + localized(QStringLiteral("prefs_system_default")));
  EXPECT_EQ(TALVENPrefs::shared().outputDevice(), "");
  // The system default is stored and switched to as an empty name, hence the last entry with
  // nothing after the space.
  EXPECT_EQ(calls, (Calls{"switch Dummy A", "switch Dummy A", "switch "}));

  calls.clear();
  systemDevices = {{7, "Fresh"}};
  useDeviceMenu(localized(QStringLiteral("prefs_refresh_devices")));
  // The refresh entry copies the system's list and logs it, but switches no device.
  EXPECT_EQ(outputDeviceList, systemDevices);
  EXPECT_EQ(calls, (Calls{"log devices"}));
  EXPECT_TRUE(useDeviceMenu().contains(QStringLiteral("   Fresh")));
}

// Follows the mute button and the fader through their globals. The fader counts in hundredths of a
// decibel, and the level it sets is 10^(dB/20), held to at most 1.
TEST_F(TransportWindowTest, MuteAndMasterFader) {
  TransportStatusControls& status = window->status();
  EXPECT_EQ(status.level->text(), "0.0");
  EXPECT_EQ(status.fader->value(), 0);
  click(status.mute);
  EXPECT_TRUE(outputMuted.load());
  EXPECT_EQ(calls, (Calls{"speaker matrix"}));
  // The level text and fader colour are checked after a refresh, which brings them in line with
  // outputMuted.
  window->refresh();
  EXPECT_EQ(status.level->text(), "MUTE");
  EXPECT_TRUE(status.level->styleSheet().contains(QColor(Qt::red).name(QColor::HexArgb)));
  EXPECT_EQ(status.fader->palette().color(QPalette::Highlight), QColor(Qt::red));
  EXPECT_EQ(status.mute->accessibleName(), "speaker.slash.fill");

  // The fader still sets the level while muted.
  status.fader->setPageStep(600);  // 6 dB
  // Key events act on the fader as they would for a user: one page down goes from 0 to -6 dB, and
  // 10^(-6/20) is about 0.501187.
  status.fader->setFocus();
  QTest::keyClick(status.fader, Qt::Key_PageDown);
  EXPECT_NEAR(masterVolume.load(), 0.501187f, 1e-5);
  QTest::keyClick(status.fader, Qt::Key_Home);
  EXPECT_EQ(masterVolume.load(), 0.0f);  // −60 dB is silence, exactly
  QTest::keyClick(status.fader, Qt::Key_End);
  EXPECT_EQ(masterVolume.load(), 1.0f);  // +6 dB asks for more than unity
  EXPECT_EQ(status.fader->value(), 0);   // and the fader springs back to 0 dB

  click(status.mute);
  window->refresh();
  EXPECT_FALSE(outputMuted.load());
  // The text is back at 0.0 because the End key left the master at unity; muting itself doesn't
  // change masterVolume.
  EXPECT_EQ(status.level->text(), "0.0");
  EXPECT_EQ(status.fader->palette().color(QPalette::Highlight), themeColor(QStringLiteral("accent")));
}

TEST_F(TransportWindowTest, LoudnessGroupAndItsReset) {
  TransportLoudnessGroup* group = window->status().loudness;
  liveMomentaryLUFS = -8.5f;
  // Shows the rounding to one decimal: -20.04 becomes -20.0.
  liveShortTermLUFS = -20.04f;
  liveIntegratedLUFS = -14.2f;
  group->refresh();
  EXPECT_EQ(group->momentary()->text(), "-8.5");
  EXPECT_EQ(group->shortTerm()->text(), "-20.0");
  EXPECT_EQ(group->integrated()->text(), "-14.2");
  EXPECT_TRUE(group->integrated()->styleSheet().contains(QColor(Qt::green).name(QColor::HexArgb)));
  click(group->resetButton());
  EXPECT_EQ(calls, (Calls{"reset loudness"}));
  // No refresh is called after the click, so the reset button has to update the labels itself. The
  // value -70 appears as a dash, not as a number.
  for (QLabel* value : {group->momentary(), group->shortTerm(), group->integrated()})
    EXPECT_EQ(value->text(), QStringLiteral("\u2013"));
}

TEST_F(TransportWindowTest, WindowKeepsItsSizeAndThemeBackground) {
  EXPECT_EQ(window->size(), QSize(1000, 160));
  ThemeManager& themes = ThemeManager::shared();
  // A copy, needed to restore the theme afterwards, since the theme manager is shared by the whole
  // process.
  const TLVTheme before = themes.theme();
  TLVTheme changed = before;
  changed.roles[QStringLiteral("base")] = QStringLiteral("#203040");
  themes.setTheme(changed);
  // This point lies 3 pixels above the bottom edge, where the window's own background shows.
  EXPECT_EQ(window->grab().toImage().pixelColor(500, 157), QColor(0x20, 0x30, 0x40));
  themes.setTheme(before);
}

TEST_F(TransportWindowTest, CloseButtonClosesTheWindow) {
  QTest::mouseClick(window->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace

}  // namespace transport_window_test
