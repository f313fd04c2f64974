// The live capture window under QtTest, driven by clicks and keys: a fresh
// window and its refusal without a pick; the program list on the JACK test
// server; the ITU rows, trim and centre as the lift receives them; the verdict
// and readout rules; the meters following the live input with the settings'
// ballistics, and what the bars show.
#include "app/theme_manager.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "inactive_program.h"
#include "lift_rig_fixture.h"
#include "live_services_fixture.h"
#include "program_audio_stop.h"
#include "live/capture_devices.h"
#include "live/itu_mix_panel.h"
#include "live/lift_slots.h"
#include "live/live_in.h"
#include "live/live_lift.h"
#include "live/live_tap_meters.h"
#include "live/live_tap_model.h"
#include "live/live_tap_window.h"
#include "live/process_tap.h"
#include "mixer/voice_mixer.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace live_tap_test {

namespace {

// Looks a child up by its object name. A miss is recorded as a test failure but still returns
// null, because ASSERT works only in functions that return void; a caller that dereferences the
// result relies on the name being there.
template <typename T>
T* part(const QWidget& view, const char* name) {
  T* found = view.findChild<T*>(QLatin1String(name));
  EXPECT_TRUE(found) << name;
  return found;
}

// A missing label gives an empty string, so the caller's comparison fails instead of the test
// crashing.
QString shown(const QWidget& view, const char* name) {
  const auto* label = part<QLabel>(view, name);
  return label ? label->text() : QString();
}

// The opacity a row or picker is drawn at.
double opacityOf(const QWidget* widget) {
  // Climbs from the widget to its ancestors and takes the first opacity effect it meets, since the
  // effect may sit on the whole row and not on the slider itself. Nested effects are not
  // multiplied.
  for (; widget; widget = widget->parentWidget())
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())) return fade->opacity();
  return 1.0;
}

// A window on the shared tap, lift and live input, its alerts scripted and the
// windows it opens noted.
struct WindowSetup {
  // `dialogs` and `opened` stand before `window` because its callback writes to `opened`: members
  // are destroyed in reverse order, so both outlive the window. Tests change `alertAnswers`
  // between key presses and read `alertsShown` from this same script.
  ScriptedDialogs::Script dialogs;
  QStringList opened;
  LiveTapWindow window;
  WindowSetup()
      : window(std::make_unique<LiveTapModel>(livetest::programLiveServices(), TALVENPrefs::shared(),
                                              [this](const QString& id) { opened << id; })) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    window.show();
    window.activateWindow();
    // Qt gives keyboard focus only within the active window, so the setup waits for activation
    // before a test sends keys.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The body runs before the members are destroyed, so the model still exists for the stop, and
  // the scripted dialogs are still installed while it runs.
  ~WindowSetup() {
    if (stopAtEnd) window.model().stop();
    setTalvenDialogs(nullptr);
  }
  // Set to false, the window is destroyed without stopping its model, which leaves the shared tap
  // and lift running for the next window to find.
  bool stopAtEnd = true;
};

// Picks the entry by its data tag and not by its text, then clicks the real row in the open popup
// so that the window reacts as it does to a user. The ASSERTs leave only this helper; the calling
// test goes on.
void choose(QComboBox* picker, const QString& tag) {
  ASSERT_TRUE(picker);
  const int index = picker->findData(tag);
  ASSERT_GE(index, 0) << tag.toStdString();
  picker->showPopup();
  QAbstractItemView* list = picker->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(index, 0)).center());
  picker->hidePopup();
  // A click that missed the row would leave the old entry current, and later checks would then
  // test the wrong choice.
  ASSERT_EQ(picker->currentIndex(), index);
}

// Moves a slider to its end (End) or start (Home) by the keyboard.
void slideTo(QSlider* slider, Qt::Key key) {
  ASSERT_TRUE(slider);
  // The focus goes to the slider first, as it would for a user who reaches it by keyboard; a
  // disabled slider takes none.
  slider->setFocus();
  QTest::keyClick(slider, key);
}

}  // namespace

TEST(LiveTapWindow, AFreshWindowShowsNothingTappedAndStartWantsAPick) {
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  EXPECT_EQ(w.width(), 520);
  EXPECT_TRUE(part<QLabel>(w, "none")->isVisible());
  EXPECT_EQ(part<QListWidget>(w, "procs")->count(), 0);
  EXPECT_EQ(shown(w, "statusText"), "livetap_stopped");
  EXPECT_FALSE(part<QLabel>(w, "mode")->isVisible());
  EXPECT_FALSE(part<QWidget>(w, "errRow")->isVisible());
  EXPECT_TRUE(part<QPushButton>(w, "start")->isEnabled());
  EXPECT_FALSE(part<QPushButton>(w, "stop")->isEnabled());
  EXPECT_FALSE(part<QPushButton>(w, "pause")->isEnabled());
  EXPECT_TRUE(part<QComboBox>(w, "mute")->isEnabled());

  // "p" does nothing while stopped; Return asks first, and a cancel changes nothing.
  QTest::keyClick(&w, Qt::Key_P);
  EXPECT_FALSE(w.model().bypass());
  LogCapture log;
  // Answer 1 cancels the warning and answer 0 confirms it. The script has to be filled before the
  // key press, because the alert is answered while the key is being handled.
  setup.dialogs.alertAnswers = {1};
  QTest::keyClick(&w, Qt::Key_Return);
  ASSERT_EQ(setup.dialogs.alertsShown.size(), 1u);
  EXPECT_EQ(setup.dialogs.alertsShown[0].message, "livetap_warn_title");
  EXPECT_FALSE(part<QWidget>(w, "errRow")->isVisible());
  // The same try again, this time confirmed: only now does the missing pick turn into an error
  // row.
  setup.dialogs.alertAnswers = {0};
  QTest::keyClick(&w, Qt::Key_Return);
  EXPECT_TRUE(part<QWidget>(w, "errRow")->isVisible());
  EXPECT_EQ(shown(w, "err"), "livetap_nosel");
  EXPECT_FALSE(w.model().running());
  const std::vector<std::string> said = log.messages();
  // Both presses log the start line, the cancelled one included, while the abort line comes once,
  // since only the confirmed try got as far as checking the pick.
  EXPECT_EQ(std::count(said.begin(), said.end(), "🎧 Start gedrückt — Auswahl: KEINE"), 2);
  EXPECT_EQ(std::count(said.begin(), said.end(), "🎧 Abbruch: keine Auswahl gebunden (List-Selection greift nicht)"), 1);
  EXPECT_TRUE(setup.opened.isEmpty());
}

TEST(LiveTapWindow, TheListShowsThePlayingProgramsAndKeepsAPickWhileItsProgramLasts) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // Declared after `jack`, so its destructor runs while the test still holds the server. The other
  // server tests keep the same order.
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer toneA("ToneA", 2);
  // Held by pointer so that the program can end in the middle of the test.
  auto toneB = std::make_unique<JackTonePlayer>("ToneB", 2);
  ASSERT_TRUE(toneA.ok() && toneB->ok());
  ASSERT_TRUE(toneB->connect(0, "system:playback_1"));  // ToneB plays, ToneA does not
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  auto* list = part<QListWidget>(w, "procs");
  // Reads the names from the model and not from the list widget; the row count and the selection
  // are checked on the widget separately.
  const auto names = [&] {
    QStringList out;
    for (const TALVENTapProcess& p : w.model().procs()) out << QString::fromStdString(p.name);
    return out;
  };

  QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
  // A fresh window lists only playing programs, and ToneA has no link yet, so ToneB stands alone.
  EXPECT_EQ(names(), QStringList{"ToneB"});
  EXPECT_FALSE(part<QLabel>(w, "none")->isVisible());
  ASSERT_EQ(list->count(), 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  const uint32_t idB = TALVENCaptureDevices::shared().idForClient("ToneB");
  EXPECT_EQ(w.model().pick(), idB);
  auto* only = part<QCheckBox>(w, "onlyPlaying");
  // The click lands at x = 6, on the box at the left edge, because a checkbox can be wider than
  // the area that reacts to a click.
  QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
  EXPECT_FALSE(w.model().onlyPlaying());
  // With the filter off the server's other clients may be listed as well, so only the presence of
  // these two is checked.
  EXPECT_TRUE(names().contains("ToneA") && names().contains("ToneB")) << names().join(' ').toStdString();
  EXPECT_EQ(w.model().pick(), idB) << "the pick stays";
  EXPECT_EQ(list->selectedItems().size(), 1);
  // The picked program ends: the next refresh clears the pick.
  toneB.reset();
  QTest::mouseClick(part<QPushButton>(w, "refresh"), Qt::LeftButton);
  EXPECT_FALSE(names().contains("ToneB"));
  // The pick is an id, so it has to be dropped once the program behind it is gone; otherwise a
  // start would aim at a client that no longer exists.
  EXPECT_EQ(w.model().pick(), std::nullopt);
  EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST(LiveTapWindow, TheItuRowsFollowTheVariantAndTheITUSwitch) {
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  // The window writes to this shared lift, so reading it here checks what really arrives and not
  // just what the sliders show.
  TALVENLiveLift& lift = TALVENLiveLift::shared();
  choose(part<QComboBox>(w, "variant"), "dome");
  EXPECT_EQ(lift.variant, "dome");
  slideTo(part<QSlider>(w, "space"), Qt::Key_End);
  slideTo(part<QSlider>(w, "rear"), Qt::Key_End);
  slideTo(part<QSlider>(w, "top"), Qt::Key_End);
  // End takes each slider to its own maximum, which the lift receives as a fraction: 60% arrives
  // as 0.6, 40% as 0.4 and 30% as 0.3.
  EXPECT_FLOAT_EQ(lift.mix.space, 0.6f);
  EXPECT_FLOAT_EQ(lift.mix.rear, 0.4f);
  EXPECT_FLOAT_EQ(lift.mix.top, 0.3f);
  // No test step moves the direct row. With the other three at 0.6 + 0.4 + 0.3 = 1.3 it still
  // reads 5%, and its slider is disabled, so it only displays a value.
  EXPECT_EQ(shown(w, "directValue"), "5%");
  EXPECT_EQ(shown(w, "spaceValue"), "60%");
  EXPECT_EQ(part<QSlider>(w, "direct")->value(), 5);
  EXPECT_FALSE(part<QSlider>(w, "direct")->isEnabled());
  // The direct row has its own dimming of 0.55, distinct from the 0.35 of a row that the variant
  // or the ITU switch turns off.
  EXPECT_DOUBLE_EQ(opacityOf(part<QSlider>(w, "direct")), 0.55);

  // Which of the rear and top rows each variant leaves usable. "front" uses neither, "surround"
  // adds the rear, and "universe" uses both.
  const struct {
    QString variant;
    bool rear, top;
  } variants[] = {{"front", false, false}, {"surround", true, false}, {"universe", true, true}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.variant.toStdString());
    choose(part<QComboBox>(w, "variant"), v.variant);
    EXPECT_EQ(lift.variant, v.variant.toStdString());
    for (const auto& [name, on] : {std::pair{"rear", v.rear}, std::pair{"top", v.top}}) {
      auto* slider = part<QSlider>(w, name);
      EXPECT_EQ(slider->isEnabled(), on) << name;
      EXPECT_DOUBLE_EQ(opacityOf(slider), on ? 1.0 : 0.35) << name;
    }
  }
  // A disabled row takes no key.
  choose(part<QComboBox>(w, "variant"), "front");
  slideTo(part<QSlider>(w, "top"), Qt::Key_Home);
  // Home would have taken the slider to its start, so the 0.3 set earlier shows that the key was
  // ignored and that a disabled row keeps its value.
  EXPECT_FLOAT_EQ(w.model().top(), 0.3f);

  EXPECT_TRUE(part<QAbstractButton>(w, "ituPill")->isChecked());
  QTest::mouseClick(part<QAbstractButton>(w, "ituPill"), Qt::LeftButton);
  EXPECT_FALSE(lift.ituOn);
  EXPECT_FALSE(part<QAbstractButton>(w, "ituPill")->isChecked());
  // Switching ITU off disables even the space row, which the steps above never saw disabled, and
  // switching it on again brings the row back.
  EXPECT_FALSE(part<QSlider>(w, "space")->isEnabled());
  EXPECT_DOUBLE_EQ(opacityOf(part<QSlider>(w, "space")), 0.35);
  EXPECT_EQ(shown(w, "verdictText"), "itu_off");
  QTest::mouseClick(part<QAbstractButton>(w, "ituPill"), Qt::LeftButton);
  EXPECT_TRUE(lift.ituOn);
  EXPECT_TRUE(part<QSlider>(w, "space")->isEnabled());
}

TEST(LiveTapWindow, TrimAndCentreSendTheirLinearGains) {
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  TALVENLiveLift& lift = TALVENLiveLift::shared();
  slideTo(part<QSlider>(w, "trim"), Qt::Key_Home);
  slideTo(part<QSlider>(w, "center"), Qt::Key_End);
  EXPECT_EQ(shown(w, "trimValue"), "-70 dB");
  EXPECT_EQ(shown(w, "centerValue"), "+6 dB");
  EXPECT_FLOAT_EQ(lift.trimDB(), -70.0f);
  // -70 dB is 10^(-70/20) = 10^-3.5, about 0.000316. The tolerance is far tighter than for the
  // centre because the expected value is so small.
  EXPECT_NEAR(lift.trimLin(), std::pow(10.0, -3.5), 1e-9);
  EXPECT_FLOAT_EQ(lift.centerDB(), 6.0f);
  // +6 dB is 10^(6/20) = 10^0.3, about 1.995; a float near 2 has steps of about 1e-7, so 1e-6 is
  // as close as makes sense.
  EXPECT_NEAR(lift.centerLin(), std::pow(10.0, 0.3), 1e-6);
}

TEST(LiveTapModel, TheVerdictPassesOnlyWithITUOnAndTheFoldWithinBounds) {
  // A level 0.2 dB too high as a linear factor: 10^0.01, about 1.023. It lies outside the bounds,
  // so its case fails although the check's code is "ok".
  const float up02 = float(std::pow(10.0, 0.2 / 20));
  const struct {
    TALVENITUCheck check;
    bool itu;
    bool pass;
    QString text;
    // The expected decibels are 20 * log10 of the magnitude with a floor of -120. A residual of
    // -0.001 therefore gives -60 and passes, one of 0.02 gives about -34 and fails, and 0 gives
    // the floor instead of minus infinity.
    double levelDB, residualDB;
  } cases[] = {
      {{"ok", 1.0f, 0.0f}, true, true, "itu_ok", 0.0, -120},
      {{"ok", up02, 0.0f}, true, false, "", 0.2, -120},
      {{"ok", 1.0f, 0.02f}, true, false, "", 0.0, 20 * std::log10(0.02)},
      {{"ok", 1.0f, -0.001f}, true, true, "itu_ok", 0.0, -60},
      {{"ok", 1.0f, 0.0f}, false, false, "itu_off", 0.0, -120},
      {{"delay", 1.0f, 0.0f}, false, false, "itu_off", 0.0, -120},
      {{"delay", 1.0f, 0.0f}, true, false, "itu_delay", 0.0, -120},
      {{"lfe", 0.0f, 0.0f}, true, false, "itu_lfe", -120, -120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check.code + " " + std::to_string(c.check.level) + " " + std::to_string(c.check.residual));
    // The switch outranks the check: with ITU off even a "delay" result reads "itu_off". With ITU
    // on, a fold out of bounds has an empty text key, so only the decibel figures tell why it
    // failed.
    const LiveTapVerdict v = ituVerdict(c.check, c.itu);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_EQ(v.textKey, c.text);
    EXPECT_NEAR(v.levelDB, c.levelDB, 1e-4);
    EXPECT_NEAR(v.residualDB, c.residualDB, 1e-4);
  }
}

TEST(LiveTapMeters, ReadoutsAndBarFills) {
  // The readout is logarithmic while the fill is linear: 0.5 reads -6.0 dB and fills half of 118,
  // which is 59. At 2.0 the readout goes on to 6.0 dB but the fill stops at 118. 0.00001 would be
  // -100 dB and reads −∞, whereas 0.0001 still prints -80.0 dB. Negative levels count as silence.
  const struct {
    float level;
    QString readout;
    double fill;
  } cases[] = {
      {1.0f, "0.0 dB", 118}, {0.00001f, "−∞ dB", 118 * 0.00001}, {0.0001f, "-80.0 dB", 118 * 0.0001},
      {0.5f, "-6.0 dB", 59}, {2.0f, "6.0 dB", 118}, {-0.5f, "−∞ dB", 0}, {0.0f, "−∞ dB", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(meterReadout(c.level), c.readout);
    EXPECT_NEAR(meterFill(c.level, LiveTapMeters::barWidth), c.fill, 1e-4);
  }
}

namespace {

// The live input capturing ToneA, which plays `level` on both channels for a minute.
struct ConstantInput {
  // Keeps only a reference, so the tone player has to outlive this object.
  explicit ConstantInput(JackTonePlayer& tone) : tone_(tone) {}
  void play(float level) {
    // 60 * 48,000 is 2,880,000 samples per channel, one minute at 48 kHz. A test has to read its
    // levels before they run out.
    tone_.play(JackTonePlayer::Planes(2, std::vector<float>(60 * 48'000, level)));
  }
  JackTonePlayer& tone_;
};

// The live input capturing ToneA while it lives.
struct CapturingToneA {
  // ASSERT cannot be used in a constructor, so a failed start is only recorded here; the tests
  // check `input.running()` before they go on. An empty string from `start` means success.
  CapturingToneA() {
    EXPECT_EQ(TALVENLiveIn::shared().start({TALVENCaptureDevices::shared().idForClient("ToneA"), "ToneA", 2, 48000}),
              "");
  }
  // The capture ends here, so an object declared after the tone player stops capturing before
  // ToneA disappears.
  ~CapturingToneA() { TALVENLiveIn::shared().stop(); }
};

// Waits until the live input reports `level` on channel 0.
bool levelArrives(const TALVENLiveIn& input, float level) {
  // Exact comparison works because the signal is constant: the level reported is the very float
  // that was played. Events are processed during the wait, which gives up after ten seconds.
  return testenv::processEventsUntil([&] { return input.levels()[0] == level; }, 10000);
}

}  // namespace

TEST(LiveTapModel, TheMetersFollowTheLiveInputWithTheSettingsBallistics) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  TALVENLiveIn& input = TALVENLiveIn::shared();
  TALVENPrefs& prefs = TALVENPrefs::shared();
  // The preferences are shared by the whole program, so the values found are kept here and put
  // back at the end.
  const double releaseWas = prefs.meterRelease();
  const bool softWas = prefs.meterSoftAttack();
  prefs.setMeterRelease(0.6);
  const CapturingToneA capturing;
  ASSERT_TRUE(input.running());
  // There is no window here, and the test calls `tick` itself, so it knows exactly how many steps
  // the meters have taken.
  LiveTapModel m(livetest::programLiveServices(), prefs, {});
  ConstantInput constant(tone);

  // The decay factor of one tick: 50 ms against a release of 0.6 s gives exp(-0.0833), about 0.92.
  const float release = float(std::exp(-0.05 / 0.6));
  EXPECT_NEAR(release, 0.920, 0.0005);
  prefs.setMeterSoftAttack(false);
  constant.play(0.5f);
  // The new level has to reach the live input before the tick, or the tick would still work with
  // the old one.
  ASSERT_TRUE(levelArrives(input, 0.5f));
  m.tick();
  EXPECT_EQ(m.lvl(), (std::vector<float>{0.5f, 0.5f})) << "no soft attack: one tick reaches the level";
  EXPECT_EQ(m.pk(), 0.5f);
  // At a constant input the level and the peak alternate with their decay.
  m.tick();
  // The input of 0.5 is not above the shown 0.5, so this tick decays it to about 0.46. The next
  // tick finds the input higher again and jumps back to 0.5.
  EXPECT_FLOAT_EQ(m.lvl()[0], release * 0.5f);
  EXPECT_FLOAT_EQ(m.pk(), release * 0.5f);
  m.tick();
  EXPECT_EQ(m.lvl()[0], 0.5f);
  EXPECT_EQ(m.pk(), 0.5f);

  prefs.setMeterSoftAttack(true);
  constant.play(0.8f);
  ASSERT_TRUE(levelArrives(input, 0.8f));
  float before = m.lvl()[0];
  m.tick();
  // A soft attack covers 35% of the gap per tick: from 0.5 towards 0.8 that is 0.5 + 0.35 * 0.3 =
  // 0.605.
  EXPECT_FLOAT_EQ(m.lvl()[0], before + 0.35f * (0.8f - before)) << "soft attack";

  constant.play(0.0f);
  ASSERT_TRUE(levelArrives(input, 0.0f));
  before = m.lvl()[0];
  m.tick();
  // The soft attack slows only the rise. The fall uses the plain release factor, here from 0.605
  // to about 0.557.
  EXPECT_FLOAT_EQ(m.lvl()[0], release * before);
  prefs.setMeterRelease(0.01);
  before = m.lvl()[0];
  m.tick();
  // The divisor is held at 0.05 s, so one tick leaves exp(-1), about 37%. With 0.01 s taken
  // literally it would leave exp(-5), under 1%.
  EXPECT_FLOAT_EQ(m.lvl()[0], float(std::exp(-1.0)) * before) << "a release below 0.05 s counts as 0.05 s";

  prefs.setMeterRelease(releaseWas);
  prefs.setMeterSoftAttack(softWas);
}

// What the meter row shows of the live input: 1.0 reads 0.0 dB, 2.0 fills the
// bar to its end, 0.0001 reads −80 dB, silence −∞.
TEST(LiveTapWindow, TheMeterRowShowsTheLiveInput) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  TALVENPrefs& prefs = TALVENPrefs::shared();
  const bool softWas = prefs.meterSoftAttack();
  // With a soft attack the readout would creep towards each level over many ticks; without it one
  // tick gets there.
  prefs.setMeterSoftAttack(false);
  TALVENLiveIn& input = TALVENLiveIn::shared();
  // Held by pointer so that the capture can end while the window stays open, which the last check
  // needs.
  auto capturing = std::make_unique<CapturingToneA>();
  ASSERT_TRUE(input.running());
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  ConstantInput constant(tone);
  // The bar's columns drawn in the accent colour, and those in neither colour.
  const auto barColumns = [&](const char* bar) {
    const QImage image = part<QWidget>(w, bar)->grab().toImage();
    const QColor accent = themeColor(QStringLiteral("accent")), ground = themeColor(QStringLiteral("surface2"));
    int filled = 0, foreign = 0;
    for (int x = 0; x < image.width(); ++x) {
      // One pixel row through the middle of the bar is enough, as the fill grows from column to
      // column.
      const QColor pixel = image.pixelColor(x, image.height() / 2);
      filled += pixel == accent;
      foreign += pixel != accent && pixel != ground;
    }
    return std::pair{filled, foreign};
  };
  // The expected columns are the linear fill of the 118 wide bar: 0.0001 gives 0.01 of a column
  // and so none, 0.5 gives 59, and both 1.0 and 2.0 fill it.
  const struct {
    float level;
    QString readout;
    int columns;
  } cases[] = {{0.0001f, "-80.0 dB", 0}, {0.5f, "-6.0 dB", 59}, {1.0f, "0.0 dB", 118}, {2.0f, "6.0 dB", 118}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    constant.play(c.level);
    ASSERT_TRUE(levelArrives(input, c.level));
    // The window's own tick; each reaches the level at once, the next one decays it.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return shown(w, "levelReadout") == c.readout; }, 5000))
        << shown(w, "levelReadout").toStdString();
    // The level alternates with its decay by 0.92 from tick to tick.
    const auto [filled, foreign] = barColumns("barL");
    // The bar may be grabbed on a decayed tick, 59 * 0.92 being about 54, so the lower bound is
    // 90%, here 53. The extra column above allows for rounding at the edge.
    EXPECT_GE(filled, int(c.columns * 0.9));
    EXPECT_LE(filled, c.columns + 1);
    EXPECT_EQ(foreign, 0);
  }
  capturing.reset();
  // The window has to fall to silence by itself when the capture ends. The release setting is left
  // as it was found, so the wait is long.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return shown(w, "levelReadout") == "−∞ dB"; }, 20000));
  prefs.setMeterSoftAttack(softWas);
}

namespace {

// Counts the mixer's objects whose key starts with "LIVE/"; the rfind at position 0 is a prefix
// test, so objects with other keys in the shared mixer do not count.
size_t liveObjects() {
  const auto& keys = TALVENVoiceMixer::shared().objectSlots();
  return size_t(std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.first.rfind("LIVE/", 0) == 0; }));
}

// Ctrl+R, a click on the program's row, Return and the warning's confirm.
void startOn(WindowSetup& setup, const std::string& program) {
  LiveTapWindow& w = setup.window;
  QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
  auto* list = part<QListWidget>(w, "procs");
  // The row is found by the client id stored in it, not by its text. If no row matches nothing is
  // clicked, and the pick check below fails.
  const uint32_t id = TALVENCaptureDevices::shared().idForClient(program);
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toUInt() == id)
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
  // A failure here leaves only this helper, so the tests check `running()` themselves after
  // calling it.
  ASSERT_EQ(w.model().pick(), id);
  setup.dialogs.alertAnswers = {0};
  QTest::keyClick(&w, Qt::Key_Return);
}

}  // namespace

// A real start on a playing program: the tap, the lift in "lift" mode on the
// shared mixer with its 18 objects, the mixer window opened; "p" pauses and
// resumes, Escape stops both. A window closed while its lift runs and opened
// again starts the lift on the new tap, whose blocks the live input counts.
TEST(LiveTapWindow, AStartLiftsAPlayingProgramAndStopTearsItDown) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  // The links to the playback ports make ToneA count as playing, without which the default filter
  // would keep it off the list.
  ASSERT_TRUE(tone.connect(0, "system:playback_1") && tone.connect(1, "system:playback_2"));
  JackTonePlayer::Planes sine(2, std::vector<float>(120 * 48'000));
  // The same sine on both channels: 0.05 radians per sample is about 382 Hz at 48 kHz, at a
  // quarter of full scale.
  for (size_t k = 0; k < sine[0].size(); ++k) sine[0][k] = sine[1][k] = 0.25f * float(std::sin(0.05 * double(k)));
  tone.play(std::move(sine));
  // Gives two texts real placeholders so that the numbers filled in can be checked. Every other
  // key returns itself, which is what the remaining checks compare with.
  languageLookup.fill([](const QString& key) {
    if (key == "livetap_info") return QStringLiteral("%1$d %2$d %3$d");
    if (key == "livetap_mode_lift") return QStringLiteral("lift %1$d");
    return key;
  });
  TALVENProcessTap& tap = TALVENProcessTap::shared();
  TALVENLiveLift& lift = TALVENLiveLift::shared();
  TALVENLiveIn& input = TALVENLiveIn::shared();
  {
    WindowSetup setup;
    LiveTapWindow& w = setup.window;
    startOn(setup, "ToneA");
    ASSERT_TRUE(w.model().running()) << w.model().err().toStdString();
    EXPECT_EQ(w.model().err(), "");
    EXPECT_EQ(setup.opened, QStringList{"mainMixer"});
    EXPECT_EQ(shown(w, "statusInfo"), QString::number(tap.deviceID) + " 48000 2");
    EXPECT_FALSE(part<QPushButton>(w, "start")->isEnabled());
    EXPECT_FALSE(part<QComboBox>(w, "mute")->isEnabled());
    EXPECT_TRUE(part<QLabel>(w, "mode")->isVisible());
    // The mode starts as a probe and turns to "lift" only once the sound has been judged, so the
    // second state is waited for.
    EXPECT_EQ(shown(w, "mode"), "livetap_mode_probe");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return shown(w, "mode") == "lift 2"; }, 20000))
        << shown(w, "mode").toStdString();
    EXPECT_EQ(liveObjects(), 18u);

    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_TRUE(lift.bypass());
    // The button names what a press would do next, so it reads "resume" while the lift is
    // bypassed.
    EXPECT_EQ(part<QPushButton>(w, "pause")->text(), "livetap_resume");
    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_FALSE(lift.bypass());
    EXPECT_EQ(part<QPushButton>(w, "pause")->text(), "livetap_pause");
    setup.stopAtEnd = false;  // closing the window stops nothing
  }
  // The window closed; the lift runs on. A window opened again starts afresh.
  ASSERT_TRUE(lift.running());
  // Remembered so that the second start can be told from a reuse of the first tap.
  const uint32_t oldDevice = tap.deviceID;
  {
    WindowSetup setup;
    LiveTapWindow& w = setup.window;
    // A new window's model does not adopt the lift that is still running; it counts as stopped
    // until its own start.
    EXPECT_FALSE(w.model().running());
    startOn(setup, "ToneA");
    ASSERT_TRUE(w.model().running()) << w.model().err().toStdString();
    EXPECT_NE(tap.deviceID, oldDevice);
    EXPECT_EQ(input.devID(), tap.deviceID) << "the live input captures the new tap";
    const uint64_t blocks = input.blocks();
    // The matching id alone would not prove that sound flows. The block count has to grow by more
    // than ten after the restart.
    EXPECT_TRUE(testenv::processEventsUntil([&] { return input.blocks() > blocks + 10; }, 10000));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return lift.mode() == TALVENLiveMode::lift; }, 20000));

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.model().running());
    EXPECT_EQ(tap.deviceID, 0u);
    EXPECT_FALSE(lift.running());
    EXPECT_FALSE(input.running());
    EXPECT_EQ(liveObjects(), 0u);
    // Stopping clears the meters at once instead of letting them decay.
    EXPECT_EQ(w.model().lvl(), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(shown(w, "statusText"), "livetap_stopped");
    EXPECT_TRUE(part<QPushButton>(w, "start")->isEnabled());

    // Another window takes the shared tap: this one shows stopped, its lift stopped.
    setup.dialogs.alertAnswers = {0};
    QTest::keyClick(&w, Qt::Key_Return);
    ASSERT_TRUE(w.model().running()) << w.model().err().toStdString();
    // Starting the shared tap directly plays the part of the other window. No events are processed
    // before the checks, so the model has to react within this call.
    ASSERT_EQ(tap.start(TALVENCaptureDevices::shared().idForClient("ToneA"), "ToneA", "unmuted"), "");
    EXPECT_FALSE(w.model().running());
    EXPECT_FALSE(lift.running());
    EXPECT_EQ(shown(w, "statusText"), "livetap_stopped");
    // This tap was not started by the window's model, which already counts as stopped, so the test
    // takes it down itself.
    tap.stop();
  }
  // The lookup is global and would otherwise change the texts that later tests see. Both windows
  // are gone by now.
  languageLookup.clear();
}

// The tap is built but the lift cannot capture it (the server refuses the
// connection to a program that has not started): the running status shows
// with the lift's error; Stop clears both and takes the tap down.
TEST(LiveTapWindow, ALiftThatCannotStartShowsItsErrorWithTheRunningStatusUntilStop) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  const livetest::InactiveProgram idle("Idle", 2);
  ASSERT_TRUE(idle.client);
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  auto* only = part<QCheckBox>(w, "onlyPlaying");
  // The program is not playing, so the filter has to be off for its row to appear.
  QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
  choose(part<QComboBox>(w, "mute"), "unmuted");
  startOn(setup, "Idle");
  EXPECT_TRUE(w.model().running());
  EXPECT_EQ(w.model().err(), "livein_err_start");
  EXPECT_TRUE(part<QWidget>(w, "errRow")->isVisible());
  EXPECT_EQ(shown(w, "err"), "livein_err_start");
  EXPECT_EQ(shown(w, "statusText"), "livetap_running");
  // The mixer window opens only after a start that succeeded in full; a tap without a lift is not
  // enough.
  EXPECT_TRUE(setup.opened.isEmpty());
  EXPECT_NE(TALVENProcessTap::shared().deviceID, 0u) << "the tap stays up";

  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.model().running());
  EXPECT_FALSE(part<QWidget>(w, "errRow")->isVisible());
  EXPECT_EQ(shown(w, "statusText"), "livetap_stopped");
  EXPECT_EQ(TALVENProcessTap::shared().deviceID, 0u);
}

// A source of four sounding channels passes through channel by channel: the
// variant picker dims to 0.4 and stays usable, and a new variant reaches the
// lift without touching its gains.
TEST(LiveTapWindow, AMultichannelSourceDimsTheVariantPickerWhichStaysUsable) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer tone("ToneM", 4);
  ASSERT_TRUE(tone.ok());
  // One linked output is enough for the program to be listed as playing.
  ASSERT_TRUE(tone.connect(0, "system:playback_1"));
  JackTonePlayer::Planes sines(4, std::vector<float>(60 * 48'000));
  // Each channel gets its own frequency, about 76, 153, 229 and 306 Hz, so that no two are alike.
  for (size_t c = 0; c < sines.size(); ++c)
    for (size_t k = 0; k < sines[c].size(); ++k) sines[c][k] = 0.2f * float(std::sin(0.01 * double(c + 1) * double(k)));
  tone.play(std::move(sines));
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  TALVENLiveLift& lift = TALVENLiveLift::shared();
  startOn(setup, "ToneM");
  ASSERT_TRUE(w.model().running()) << w.model().err().toStdString();
  auto* variant = part<QComboBox>(w, "variant");
  // Read right after the start, before the lift has judged the source, so the picker is not dimmed
  // yet.
  EXPECT_DOUBLE_EQ(opacityOf(variant), 1.0);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return lift.mode() == TALVENLiveMode::mch; }, 20000));
  // The window follows the lift's mode a little later, hence a wait of its own.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return opacityOf(variant) == 0.4; }, 2000));
  EXPECT_TRUE(variant->isEnabled());
  // A copy, so the comparison at the end is with the gains from before the change.
  const TALVENLiveGains gains = lift.lastGains();
  choose(variant, "dome");
  EXPECT_EQ(lift.variant, "dome");
  // Lets four ramp steps pass, so that a ramp wrongly set off by the new variant would have shown
  // in the gains.
  QTest::qWait(4 * TALVENLiveLift::kRampStepMs);
  EXPECT_EQ(lift.lastGains(), gains);
}

namespace {

// The 16-speaker rig as a loaded rig is published: the speakers and the
// mixer's panning over them. The rig before comes back at the end.
struct LoadedRig {
  // Initialised before the constructor body runs, so it holds the rig as it was before the
  // assignment below.
  std::vector<TALVENRigSpeaker> was = TALVEN_RIG_SPEAKERS;
  LoadedRig() {
    TALVEN_RIG_SPEAKERS = lifttest::rig16();
    // The mixer takes over the speakers only when told to, so every change of the list is followed
    // by this call, here and in the destructor.
    TALVENVoiceMixer::shared().loadRig();
  }
  ~LoadedRig() {
    TALVEN_RIG_SPEAKERS = was;
    TALVENVoiceMixer::shared().loadRig();
  }
};

}  // namespace

// In "lift" a variant chosen in the picker ramps the lifted objects' gains in
// the mixer from the last completed ramp's to the new variant's, step by step.
TEST(LiveTapWindow, AVariantChangeRampsTheLiftedGains) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const livetest::ProgramAudioStop stopAtEnd;
  // Declared before `setup`, so the window stops its lift before the old rig comes back.
  const LoadedRig rig;
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  ASSERT_TRUE(tone.connect(0, "system:playback_1") && tone.connect(1, "system:playback_2"));
  JackTonePlayer::Planes sine(2, std::vector<float>(60 * 48'000));
  for (size_t k = 0; k < sine[0].size(); ++k) sine[0][k] = sine[1][k] = 0.25f * float(std::sin(0.05 * double(k)));
  tone.play(std::move(sine));
  WindowSetup setup;
  LiveTapWindow& w = setup.window;
  TALVENLiveLift& lift = TALVENLiveLift::shared();
  startOn(setup, "ToneA");
  ASSERT_TRUE(w.model().running()) << w.model().err().toStdString();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return lift.mode() == TALVENLiveMode::lift; }, 20000));

  const auto gainOf = [](const std::string& role) {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    const auto it = mixer.objectSlots().find("LIVE/" + role);
    // -1 marks an object that does not exist, which no wanted gain can match, so a missing object
    // never passes as a silent one.
    return it == mixer.objectSlots().end() ? -1.0f : mixer.object(it->second).gain;
  };
  const auto wanted = [](const TALVENLiveGains& gains, const std::string& role) {
    const auto it = gains.find(role);
    // A role absent from a variant's gains counts as silent.
    return it == gains.end() ? 0.0f : it->second;
  };
  // Settled means that for each slot both the last completed ramp and the gain in the mixer have
  // reached the target. The first alone could match while the mixer was still moving.
  const auto settledOn = [&](const TALVENLiveGains& gains) {
    return std::ranges::all_of(liftSlotTable(), [&](const TALVENLiveSlot& slot) {
      const auto last = lift.lastGains().find(slot.role);
      return last != lift.lastGains().end() && last->second == wanted(gains, slot.role) &&
             std::fabs(gainOf(slot.role) - wanted(gains, slot.role)) < 1e-6f;
    });
  };
  auto* variant = part<QComboBox>(w, "variant");
  choose(variant, "surround");
  const TALVENLiveGains surround = ituGains("surround", lift.mix, lift.rig());
  // The ramp to "dome" has to begin from a known, finished state, or the first gain read below
  // would mean nothing.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return settledOn(surround); }, 5000));

  // "surround" leaves the top layer silent; "dome" opens it over the ramp.
  choose(variant, "dome");
  const TALVENLiveGains dome = ituGains("dome", lift.mix, lift.rig());
  const float top = wanted(dome, "top.tm.l");
  // Without a target above zero the checks that follow could not tell a ramp from silence.
  ASSERT_GT(top, 0.0f);
  // The click has already applied the first step, so the gain lies strictly between the silence of
  // "surround" and the target.
  std::vector<float> seen{gainOf("top.tm.l")};
  EXPECT_GT(seen.front(), 0.0f);
  EXPECT_LT(seen.front(), top);
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] {
        // Notes a gain only when it differs from the last one, so the size counts distinct steps
        // and not polls.
        if (gainOf("top.tm.l") != seen.back()) seen.push_back(gainOf("top.tm.l"));
        return settledOn(dome);
      },
      5000));
  EXPECT_TRUE(std::ranges::is_sorted(seen));
  EXPECT_GT(seen.size(), 2u) << "the gains pass through steps between the variants";
  EXPECT_NEAR(seen.back(), top, 1e-6f);
}

}  // namespace live_tap_test
