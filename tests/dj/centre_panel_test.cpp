// The DJ centre panel and its master section on a real model and engine over
// the offline mixer: the meters a rig gets, the peak and loudness readouts as
// the poll shows them, the master fader, the crossfader's tint, the curve
// buttons that change the lane meters but not the sound, the lane rows with
// and without decks, and the texts in both languages. Real clicks, keys and
// drags; the meters are read back from their pixels.
#include "analysis/loudness.h"
#include "app/fader_vertical.h"
#include "app/iso_slider.h"
#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "dj/center_panel.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/iso_slider_detent.h"
#include "dj/lane_row.h"
#include "dj/master_section.h"
#include "engine/speaker_rig.h"
#include "midi_fixture.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "support/screens.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace centre_panel_test {

namespace {

// Compares red, green and blue with a tolerance of 3 steps each, since a colour read back from a
// painted widget can be off by rounding. Alpha is not compared.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
         std::abs(a.blue() - b.blue()) <= 3;
}

// Pixels of deck A's and deck B's colour along a lane meter's middle row.
struct Bars {
  int a = 0;
  int b = 0;
  // The width of the grabbed image in its own pixels, so shares such as width / 2 hold at any
  // screen scale.
  int width = 0;
};
// Grabs the meter as it is painted now and sorts the pixels of one row by colour. The green
// limits, above 150 for A and below 140 for B, exclude each other, so no pixel counts for both
// decks. Over black, 16C6D9 at 0.8 is about (18, 158, 174) and 7D5CFF about (100, 74, 204), both
// within their limits; a change of deck colour or opacity needs new limits here.
Bars barsOf(QWidget& meter) {
  const QImage image = meter.grab().toImage();
  Bars bars{0, 0, image.width()};
  const int y = image.height() / 2;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, y);
    if (c.blue() > 150 && c.green() > 150 && c.red() < 110) ++bars.a;  // 16C6D9 at 0.8
    if (c.blue() > 180 && c.red() > 80 && c.green() < 140) ++bars.b;   // 7D5CFF at 0.8
  }
  return bars;
}

// Each test gets its own mixer, engine, rig and model, joined as the panel expects them. The tests
// then work from both ends: they store levels or loudness and wait for the section to show them,
// or they operate a widget and look at the model, the engine and the meter pixels.
class DJCentre : public miditest::MidiTest {
 protected:
  void SetUp() override {
    mixer.setDefaultSpeakers();
    rig.setSpeakers(TALVENRigSpeakerList(2));
    // Joins model and engine, so that lanes set on the model show up in engine.lastLanes, which
    // several tests compare.
    model.bindEngine(engine);
  }
  // The loudness values, their target, the output volume and the language are not members of the
  // fixture and would carry over into the next test. The loudness test counts on a target of -14
  // without setting it.
  void TearDown() override {
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    talvenSetOutputVolume(1.0f);
    for (std::atomic<float>& level : mixer.channelMeters()) level.store(0);
    for (std::atomic<float>* lufs : {&liveMomentaryLUFS, &liveShortTermLUFS, &liveIntegratedLUFS}) lufs->store(-70);
    lufsTargetLUFS.store(-14);
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }

  // The load reports its end through a callback, so the event loop has to run until that arrives.
  // The tests take an empty string as success; "timeout" stands for a callback that never came.
  // The deck is refreshed in the model afterwards, before a panel reads it.
  std::string loadAndWait(const QString& package, DJSlot slot) {
    std::optional<std::string> result;
    engine.load(package, slot, [&result](const std::string& key) { result = key; });
    EXPECT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    model.refreshDeck(slot);
    return result.value_or("timeout");
  }

  // Hands over the fixture's own meters and rig: tests store levels and swap speakers after the
  // section is built and expect it to follow.
  DJMasterSources sources() { return {mixer.channelMeters(), rig}; }

  // Returns only once the window is exposed, so that clicks and pixel grabs meet a widget that is
  // laid out. The caller owns the panel, which therefore goes before the fixture's model and
  // engine do.
  std::unique_ptr<DJCenterPanel> showPanel() {
    auto panel = std::make_unique<DJCenterPanel>(model, DJCenterServices{engine, sources()});
    panel->resize(250, 720);
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    return panel;
  }

  // Looks the label up by its object name. The name must exist in the view, because the result is
  // used at once.
  static QString textOf(QWidget& view, const char* name) {
    return view.findChild<QLabel*>(QLatin1String(name))->text();
  }
  // Takes the text colour from the palette rather than from pixels, so smoothed glyph edges play
  // no part and colours can be compared exactly.
  static QColor colourOf(QWidget& view, const char* name) {
    return view.findChild<QLabel*>(QLatin1String(name))->palette().color(QPalette::WindowText);
  }

  // The order of these members matters: the streams take the mixer, the engine takes both, and the
  // model takes the engine. Members are built from top to bottom and destroyed in reverse, so
  // nothing outlives what it was built on.
  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  double now = 0;
  // The last function is the engine's clock. Each call moves it on by one, giving 1, 2, 3 and so
  // on, so time advances without any waiting and does not depend on the machine.
  TALVENDJEngine engine{{&mixer, &streams, [] {}, [this] { return now += 1; }}};
  SpeakerRig rig;
  DJModel model{engine, service};
};

TEST_F(DJCentre, TheRigSetsHowManyMetersShowAndHowWide) {
  DJMasterSection section(model, sources());
  section.show();
  struct Case {
    size_t speakers;
    int meters;
    int width;
  };
  // An empty rig still gets the two meters of a stereo pair, and 20 speakers stop at 16 meters.
  // Eight meters keep the full width of 7, while twelve and more are drawn 4 wide; the height
  // stays the same.
  for (const Case& c : {Case{2, 2, 7}, Case{0, 2, 7}, Case{8, 8, 7}, Case{12, 12, 4}, Case{20, 16, 4}}) {
    SCOPED_TRACE(c.speakers);
    rig.setSpeakers(TALVENRigSpeakerList(c.speakers));
    // Gives work queued by the rig change a chance to run before the meters are counted.
    QCoreApplication::processEvents();
    const QList<MeterBar*> meters = section.findChildren<MeterBar*>();
    ASSERT_EQ(meters.size(), c.meters);
    for (MeterBar* meter : meters) {
      EXPECT_EQ(meter->width(), c.width);
      EXPECT_EQ(meter->height(), 96);
    }
    EXPECT_EQ(textOf(section, "dj_master_channels"), QString::number(c.meters) + " ch");
  }
}

TEST_F(DJCentre, ThePollShowsThePeakOfAllSixteenChannelsAndNothingWhileHidden) {
  DJMasterSection section(model, sources());
  // The channel count's colour serves as the reference for a peak readout that is not red.
  const QColor dim = colourOf(section, "dj_master_channels");
  section.show();
  struct Case {
    size_t channel;
    float level;
    const char* text;
    bool red;
  };
  // Channel 15 lies beyond the two meters of a stereo rig, yet its peak counts.
  for (const Case& c : {Case{0, 0.0f, "-60.0 dB", false}, Case{1, 1.0f, "0.0 dB", true},
                        Case{15, 0.5f, "-6.0 dB", false}, Case{3, 0.00005f, "-60.0 dB", false}}) {
    // A level is shown as 20 * log10(level): 0.5 gives -6.02, shown as -6.0, and 1.0 gives 0.0,
    // the one case in red. 0.00005 would be about -86 and is held at -60.0, the same text as
    // silence.
    SCOPED_TRACE(c.text);
    // Clears the level of the case before, since the readout shows the highest of all channels and
    // an old 1.0 would hide a later 0.5.
    for (std::atomic<float>& level : mixer.channelMeters()) level.store(0);
    mixer.channelMeters()[c.channel].store(c.level);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return textOf(section, "dj_master_peak") == c.text; }, 2000));
    const QColor shown = colourOf(section, "dj_master_peak");
    EXPECT_EQ(shown == QColor(255, 59, 48), c.red);
    if (!c.red) {
      // rgb() leaves the alpha out, so only the colour itself has to match.
      EXPECT_EQ(shown.rgb(), dim.rgb());
    }
  }

  // Brings the readout to a known text first, so that an update while hidden would be visible as a
  // change.
  mixer.channelMeters()[0].store(0.5f);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return textOf(section, "dj_master_peak") == "-6.0 dB"; }, 2000));
  section.hide();
  mixer.channelMeters()[0].store(1.0f);
  // Nothing is expected to happen here, so there is no condition to wait for; the pause gives a
  // poll that still ran the time to show 0.0 dB.
  QTest::qWait(200);
  EXPECT_EQ(textOf(section, "dj_master_peak"), "-6.0 dB");
  // The level stored while the section was hidden must appear once it is shown again, without
  // being stored anew.
  section.show();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return textOf(section, "dj_master_peak") == "0.0 dB"; }, 2000));
}

TEST_F(DJCentre, LoudnessReadoutsAreColouredByTheirDistanceToTheTarget) {
  DJMasterSection section(model, sources());
  section.show();
  const QColor grey(142, 142, 147), orange(255, 149, 0), red(255, 59, 48), blue(0, 122, 255), green(52, 199, 89);
  struct Case {
    float m, s, i;
    const char *mText, *sText, *iText;
    QColor mColour, sColour, iColour;
  };
  // With the target at -14, -12.5 is 1.5 above and orange, -10.9 is 3.1 above and red, -20.5 is
  // 6.5 below and blue, and -14 itself is green. -70 and -75 count as no reading: a dash in grey.
  for (const Case& c : {Case{-70, -12.5f, -10.9f, "\u2014", "-12.5", "-10.9", grey, orange, red},
                        Case{-20.5f, -14, -75, "-20.5", "-14.0", "\u2014", blue, green, grey}}) {
    SCOPED_TRACE(c.sText);
    liveMomentaryLUFS.store(c.m);
    liveShortTermLUFS.store(c.s);
    liveIntegratedLUFS.store(c.i);
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return textOf(section, "dj_loudness_S") == QString::fromUtf8(c.sText); }, 2000));
    EXPECT_EQ(textOf(section, "dj_loudness_M"), QString::fromUtf8(c.mText));
    EXPECT_EQ(textOf(section, "dj_loudness_I"), QString::fromUtf8(c.iText));
    EXPECT_EQ(colourOf(section, "dj_loudness_M"), c.mColour);
    EXPECT_EQ(colourOf(section, "dj_loudness_S"), c.sColour);
    EXPECT_EQ(colourOf(section, "dj_loudness_I"), c.iColour);
  }
  // A new target moves the bands: -14 is 6.5 LU above -20.5.
  lufsTargetLUFS.store(-20.5f);
  EXPECT_TRUE(testenv::processEventsUntil([&] { return colourOf(section, "dj_loudness_S") == red; }, 2000));
  // M still reads -20.5, which was blue against -14 and now lies exactly on the target.
  EXPECT_EQ(colourOf(section, "dj_loudness_M"), green);
}

TEST_F(DJCentre, DraggingTheMasterFaderSetsMasterAndTheOutputVolume) {
  DJMasterSection section(model, sources());
  section.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
  IsoSlider* fader = section.findChild<FaderVertical*>(QStringLiteral("dj_master_fader"))->slider();
  // Pressing where the current value puts the thumb starts the drag on the thumb itself.
  const QPoint from = fader->thumbCentre(model.master()).toPoint();
  const QPoint to = fader->thumbCentre(0.6f).toPoint();
  QTest::mousePress(fader, Qt::LeftButton, {}, from);
  QTest::mouseMove(fader, (from + to) / 2);
  QTest::mouseMove(fader, to);
  QTest::mouseRelease(fader, Qt::LeftButton, {}, to);
  // The end point is rounded to whole pixels, hence the tolerance against 0.6. The output volume
  // and the shown value are compared exactly, since both must be the model's own value.
  EXPECT_NEAR(model.master(), 0.6f, 0.01f);
  EXPECT_EQ(masterVolume.load(), model.master());
  EXPECT_EQ(fader->shownValue(), model.master());
}

TEST_F(DJCentre, TheCrossfaderIsTintedByTheDeckItLeansTo) {
  const auto panel = showPanel();
  auto* crossfader = panel->findChild<IsoSliderDetent*>(QStringLiteral("dj_crossfader"));
  // Samples a point just right of where the thumb would sit at 0. With the real thumb near the
  // middle, this is track and not thumb.
  const auto trackColour = [crossfader] {
    IsoSlider* slider = crossfader->slider();
    const QPoint start = slider->thumbCentre(0).toPoint() + QPoint(3, 0);
    return slider->grab().toImage().pixelColor(start);
  };
  // The exact middle already takes deck B's colour. One key step of 0.01 to the left, to 0.49, is
  // enough to turn it to deck A's.
  EXPECT_EQ(model.xfade(), 0.5f);
  EXPECT_TRUE(near(trackColour(), djDeckBColor()));
  EXPECT_EQ(crossfader->marker()->arrowColor(), djDeckBColor());
  crossfader->slider()->setFocus();
  QTest::keyClick(crossfader->slider(), Qt::Key_Left);
  EXPECT_FLOAT_EQ(model.xfade(), 0.49f);
  EXPECT_TRUE(near(trackColour(), djDeckAColor()));
}

TEST_F(DJCentre, WithoutDecksEveryLaneIsEmptyYetItsMeterFollowsTheCrossfader) {
  const auto panel = showPanel();
  for (const DJGroup& group : djGroups) {
    SCOPED_TRACE(group.id);
    auto* row = panel->findChild<DJLaneRow*>(QString::fromStdString("dj_lane_" + group.id));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("dj_lane_counts"))->text(), "0/0");
    // The dimming sits on the widget that holds the lane's labels, not on the counts label, so the
    // effect is looked up on its parent.
    auto* labelEffect = qobject_cast<QGraphicsOpacityEffect*>(
        row->findChild<QLabel*>(QStringLiteral("dj_lane_counts"))->parentWidget()->graphicsEffect());
    ASSERT_NE(labelEffect, nullptr);
    EXPECT_DOUBLE_EQ(labelEffect->opacity(), 0.35);
    auto* slider = row->findChild<IsoSliderDetent*>();
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_DOUBLE_EQ(qobject_cast<QGraphicsOpacityEffect*>(slider->graphicsEffect())->opacity(), 0.3);
  }
  auto* meter = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_bass"))->findChild<DJLaneMeter*>();
  // At the middle of the crossfader both decks have a bar, although neither is loaded: the meter
  // shows the mix settings, not sound.
  const Bars middle = barsOf(*meter);
  EXPECT_GT(middle.a, 0);
  EXPECT_GT(middle.b, 0);
  auto* crossfader = panel->findChild<IsoSliderDetent*>(QStringLiteral("dj_crossfader"))->slider();
  QTest::mouseClick(crossfader, Qt::LeftButton, {}, crossfader->thumbCentre(0).toPoint());
  EXPECT_EQ(model.xfade(), 0.0f);
  const Bars left = barsOf(*meter);
  // Each deck's bar can fill at most its own half of the meter, so deck A at full is half the
  // width.
  EXPECT_NEAR(left.a, left.width / 2, 2);  // the capsule's round ends
  EXPECT_EQ(left.b, 0);
}

TEST_F(DJCentre, CurveButtonsChangeTheMetersAtOnceAndTheSoundAtTheNextMove) {
  const QString package = djtest::makePackage("Lanes.tlv", {{"k", "Kick"}, {"b", "Bass"}, {"v", "Vocal"}});
  ASSERT_EQ(loadAndWait(package, DJSlot::a), "");
  model.transport(DJSlot::a, "play");
  ASSERT_TRUE(engine.isPlaying(DJSlot::a));
  const auto panel = showPanel();
  auto* drums = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_drums"));
  // The engine counts a track's key and its "#R" key.
  EXPECT_EQ(drums->findChild<QLabel*>(QStringLiteral("dj_lane_counts"))->text(), "2/0");
  // The kick makes the drums lane usable, while nothing in this package belongs to atmo, whose
  // slider stays disabled.
  EXPECT_TRUE(drums->findChild<IsoSliderDetent*>()->isEnabled());
  auto* atmo = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_atmo"));
  EXPECT_FALSE(atmo->findChild<IsoSliderDetent*>()->isEnabled());

  const std::string kick = engine.decks.at(DJSlot::a).deck->keys.front();
  // Reads the gain the mixer applies to one track now, through the slot the key holds there. The
  // key must have a slot, otherwise at() throws.
  const auto gainOf = [this](const std::string& key) {
    return mixer.object(mixer.objectSlots().at(key)).gain;
  };
  const float powerGain = gainOf(kick);
  // With a gain of zero, the comparisons below would say nothing about the curve.
  ASSERT_GT(powerGain, 0.0f);

  // "linear" at 0.5: both bars a quarter of the meter, the sound unchanged.
  QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("dj_curve_linear")), Qt::LeftButton);
  EXPECT_EQ(model.curve(), "linear");
  EXPECT_TRUE(panel->findChild<QAbstractButton*>(QStringLiteral("dj_curve_linear"))->isChecked());
  EXPECT_FALSE(panel->findChild<QAbstractButton*>(QStringLiteral("dj_curve_power"))->isChecked());
  // On the linear curve each deck is at 0.5 of its own half, so each bar is a quarter of the full
  // width.
  const Bars quarter = barsOf(*drums->findChild<DJLaneMeter*>());
  EXPECT_NEAR(quarter.a, quarter.width / 4, 2);
  EXPECT_NEAR(quarter.b, quarter.width / 4, 2);
  // Even a tick of the engine keeps the old gain: choosing a curve changes what the meters draw,
  // and the engine takes it up only when the crossfader moves.
  engine.mixTick();
  EXPECT_EQ(gainOf(kick), powerGain);
  auto* crossfader = panel->findChild<IsoSliderDetent*>(QStringLiteral("dj_crossfader"))->slider();
  crossfader->setFocus();
  // One step to 0.51 is the move that brings the linear curve to the engine, so the gain must now
  // differ from the one under "power".
  QTest::keyClick(crossfader, Qt::Key_Right);
  EXPECT_NE(gainOf(kick), powerGain);

  // "cut" at 0.3 with the lane's offset 0.5 and width 0.3: deck A whole, no B.
  QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("dj_curve_cut")), Qt::LeftButton);
  // The crossfader stands at 0.51 after the key above, and 21 steps of 0.01 lead to 0.30. The
  // small tolerance covers the float error that adds up over the steps.
  for (int i = 0; i < 21; ++i) QTest::keyClick(crossfader, Qt::Key_Left);
  EXPECT_NEAR(model.xfade(), 0.3f, 1e-4f);
  const Bars cut = barsOf(*drums->findChild<DJLaneMeter*>());
  EXPECT_NEAR(cut.a, cut.width / 2, 2);
  EXPECT_EQ(cut.b, 0);
}

TEST_F(DJCentre, AKilledDeckShowsNoBarOnItsLaneWhateverTheCrossfader) {
  DJGroupLanes lanes = model.lanes();
  // Lanes are addressed by position: 0 is drums and 1 is bass.
  lanes[1].killA = true;  // bass
  model.setLanes(lanes);
  EXPECT_EQ(engine.lastLanes, model.lanes());
  const auto panel = showPanel();
  auto* bass = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_bass"))->findChild<DJLaneMeter*>();
  // The drums lane is not killed and serves as the reference at each crossfader position.
  auto* drums = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_drums"))->findChild<DJLaneMeter*>();
  IsoSlider* crossfader = panel->findChild<IsoSliderDetent*>(QStringLiteral("dj_crossfader"))->slider();
  for (const float at : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(at);
    QTest::mouseClick(crossfader, Qt::LeftButton, {}, crossfader->thumbCentre(at).toPoint());
    ASSERT_NEAR(model.xfade(), at, 0.01f);
    const Bars killed = barsOf(*bass);
    const Bars open = barsOf(*drums);
    EXPECT_EQ(killed.a, 0);
    EXPECT_EQ(killed.b, open.b);
    // The open lane shows deck A at 0 and 0.5 and loses it only at 1, so the missing bar on bass
    // comes from the kill and not from the crossfader.
    EXPECT_EQ(open.a > 0, at < 1.0f);
  }
}

TEST_F(DJCentre, ALaneSliderMovesItsLaneAndAGroupWithoutALaneMovesNothing) {
  const QString package = djtest::makePackage("Drums.tlv", {{"k", "Kick"}});
  ASSERT_EQ(loadAndWait(package, DJSlot::b), "");
  std::vector<std::string> moved;
  // Keeps the handler already in place and calls it from the recording one. Replacing it outright
  // would cut the engine off, and lastLanes would no longer follow the model.
  const auto bound = model.onLane;
  model.onLane = [&moved, bound](const std::string& id, float offset, float width) {
    moved.push_back(id);
    bound(id, offset, width);
  };
  const auto panel = showPanel();
  auto* drums = panel->findChild<DJLaneRow*>(QStringLiteral("dj_lane_drums"))->findChild<IsoSliderDetent*>();
  QTest::mouseClick(drums->slider(), Qt::LeftButton, {}, drums->slider()->thumbCentre(0.2f).toPoint());
  EXPECT_NEAR(model.lanes()[0].offset, 0.2f, 0.01f);
  EXPECT_EQ(engine.lastLanes, model.lanes());
  EXPECT_EQ(drums->slider()->shownValue(), model.lanes()[0].offset);
  // One click has to report its lane exactly once, and no other lane with it.
  EXPECT_EQ(moved, std::vector<std::string>{"drums"});

  // "keys" has no entry among the model's lanes. The row still has to work: its slider rests at
  // 0.5 and its meter stays empty.
  DJLaneRow keys(model, engine, {"keys", "grp_drums"});
  keys.resize(200, 40);
  keys.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&keys));
  auto* slider = keys.findChild<IsoSliderDetent*>();
  EXPECT_EQ(slider->slider()->shownValue(), 0.5f);
  const Bars none = barsOf(*keys.findChild<DJLaneMeter*>());
  EXPECT_EQ(none.a + none.b, 0);
  // Its group is empty, so the slider is disabled; enabled, its values still reach no lane.
  slider->setEnabled(true);
  const DJGroupLanes before = model.lanes();
  QTest::mouseClick(slider->slider(), Qt::LeftButton, {}, slider->slider()->thumbCentre(0.9f).toPoint());
  EXPECT_EQ(model.lanes(), before);
  // Still only the report from the drums slider.
  EXPECT_EQ(moved.size(), 1u);
}

TEST_F(DJCentre, TextsFollowTheLanguageAtOnce) {
  const auto panel = showPanel();
  // Collects the texts anew on each call, so the same lambda serves before and after the language
  // change.
  const auto texts = [&panel] {
    QStringList all;
    for (QLabel* label : panel->findChildren<QLabel*>()) all << label->text();
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) all << button->text();
    return all;
  };
  for (const char* key : {"dj_master", "dj_xfade", "dj_lanes", "dj_lanes_hint", "grp_vocal", "dj_curve_cut"})
    EXPECT_TRUE(texts().contains(localized(QLatin1String(key)))) << key;
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  // Setting the language alone is not the whole step: the announcement tells the widgets, and the
  // event loop then runs before the texts are read.
  announceLanguageChange();
  QCoreApplication::processEvents();
  // German is written out here instead of going through localized(), which would also agree with
  // the panel if both had stayed English.
  EXPECT_TRUE(texts().contains(QStringLiteral("Gruppen-Spuren")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Gesang")));
  EXPECT_EQ(panel->findChild<DetentMarker*>()->toolTip(), localized(QStringLiteral("detent_help")));
}

// dj-centre-panel.png (both decks loaded, deck A playing, levels and loudness
// showing) and dj-centre-panel-cut.png (the cut curve with the crossfader
// towards deck A and deck A's bass killed), 250 points wide, each with its -de twin.
TEST_F(DJCentre, Screens) {
  ASSERT_EQ(loadAndWait(djtest::makePackage("Left.tlv", {{"k", "Kick"}, {"b", "Bass"}, {"p", "Pad"}}), DJSlot::a), "");
  ASSERT_EQ(loadAndWait(djtest::makePackage("Right.tlv", {{"v", "Vocal"}, {"d", "Drums"}}), DJSlot::b), "");
  model.transport(DJSlot::a, "play");
  const DJGroupLanes open = model.lanes();
  // Copied from the open lanes, so the two pictures differ in the kill and not in offsets or
  // widths.
  DJGroupLanes killed = open;
  killed[1].killA = true;  // bass
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    TALVENLang::shared().setLanguage(QLatin1String(language));
    const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    // Lanes, curve and crossfader are set again for each language, because the pass before ended
    // with the cut curve, 0.3 and the killed bass.
    model.setLanes(open);
    model.setCurve("power");
    model.setXfade(0.4f);
    // The louder channel decides the peak: 0.5 gives the -6.0 dB that is waited for below.
    const float levels[] = {0.5f, 0.35f};
    for (size_t i = 0; i < 2; ++i) mixer.channelMeters()[i].store(levels[i]);
    liveMomentaryLUFS.store(-12.5f);
    liveShortTermLUFS.store(-14.2f);
    liveIntegratedLUFS.store(-21.0f);
    auto panel = showPanel();
    panel->setFixedWidth(250);
    // Makes the widget fill its own background with the palette's window colour, which gives the
    // picture its dark ground.
    panel->setAutoFillBackground(true);
    QPalette dark = panel->palette();
    dark.setColor(QPalette::Window, QColor("#1E2230"));
    panel->setPalette(dark);
    // The levels reach the readouts only with the next poll; a picture taken earlier could show
    // them unfilled.
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return textOf(*panel, "dj_master_peak") == "-6.0 dB"; }, 2000));
    testenv::saveScreen(*panel, "dj-centre-panel" + suffix);
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("dj_curve_cut")), Qt::LeftButton);
    model.setXfade(0.3f);
    model.setLanes(killed);
    testenv::saveScreen(*panel, "dj-centre-panel-cut" + suffix);
  }
}

}  // namespace

}  // namespace centre_panel_test
