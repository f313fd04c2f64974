// A trigger's condition editor and step rows inside the reaction editor tab,
// over a real editing project, opened with the row's gear and driven with
// real clicks, drags and typing: what a key without a definition shows and
// that nothing is stored before a control changes, the geofence zone, the
// value window, the time field, the release, the step rows by command with
// their writers, the pick of a move target on the program's move target, the
// locale's number fields beside spatial.json; the arithmetic of the texts as
// tables; and the pictures for scripts/screens.sh.
#include "core/localized_text.h"
#include "motion/move_target.h"
#include "motion/path_number_field.h"
#include "react/condition_rules.h"
#include "react/preset_library.h"
#include "react/react_condition_editor.h"
#include "react/react_step_row.h"
#include "react/react_trigger_lists.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tab_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace condition_editor_test {

namespace {

using namespace reacttest;

QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// One preset of the test's own, "gainy": a gain step alone.
QString scriptedPresetFile() {
  const QString path = QString::fromStdString(testenv::scratchFolder("react-condition") + "/presets.json");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"gainy": [[{"cmd": "gain", "time": 100}]]})");
  return path;
}

class EditorFixture : public TabFixture {
 public:
  explicit EditorFixture(const char* language = "en") : TabFixture(language), library(scriptedPresetFile()) {}
  ~EditorFixture() { TALVENMoveTarget::shared().cancel(); }

  // Object "a" with the sequence under the key (a wait when none is given),
  // the tab shown and the key's row opened with its gear.
  ReactConditionEditor& open(const std::string& key, ActionSequence seq = {{step("wait", 1)}},
                             std::optional<TlvTriggerDef> stored = std::nullopt) {
    EditTrack t;
    t.id = "a";
    t.name = "Kick";
    t.type = "spatial_object";
    t.reactive = true;
    t.actions[key] = std::move(seq);
    if (stored) t.triggers[key] = *stored;
    edit.setTracks({t});
    show(&library);
    ReactTriggerRow* row = view->lists()->triggerRow(key);
    EXPECT_TRUE(row);
    click(row->gearButton());
    EXPECT_TRUE(row->conditionEditor());
    return *row->conditionEditor();
  }
  ReactConditionEditor& editor(const std::string& key) {
    return *view->lists()->triggerRow(key)->conditionEditor();
  }
  const EditTrack& object() { return edit.tracks()[0]; }
  const TlvTriggerDef& stored(const std::string& key) { return object().triggers.at(key); }
  const ActionStep& stepAt(const std::string& key, size_t group, size_t index) {
    return object().actions.at(key)[group][index];
  }
  // Clicks into the field, replaces its text and presses Return.
  void enter(QLineEdit* field, const char* typed) {
    click(field);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    type(typed);
    pressKey(Qt::Key_Return);
  }
  // Drags the slider's handle by the distance in pixels.
  static void drag(QSlider* slider, int dx) {
    reveal(slider);
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    for (int part = 1; part <= 4; ++part) QTest::mouseMove(slider, handle + QPoint(dx * part / 4, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(dx, 0));
  }

  TALVENPresetLibrary library;
};

}  // namespace

TEST(ConditionRules, ValueTextsHintsReleaseHintsZonesAndPickTitles) {
  const struct {
    const char* source;
    float value;
    const char* text;
    const char* hint;  // "" for none
  } values[] = {
      {"bio.hrv", 0.5f, "100 ms", "react_hint_hr"},       {"bio.hr", 0.5f, "120 bpm", "react_hint_hr"},
      {"env.noise", 0, "-60 dB", "react_hint_noise"},     {"env.light", 0.2f, "dunkel", "react_hint_light"},
      {"env.light", 0.5f, "mittel", "react_hint_light"},  {"env.light", 0.9f, "hell", "react_hint_light"},
      {"bio.breath", 0.4f, "aus", ""},                    {"bio.breath", 0.6f, "ein", ""},
      {"gps.heading.deg", 0.25f, "90°", "react_hint_deg"}, {"env.x", 0.5f, "0.50", ""},
      {"gps.speed", 0.42f, "42%", "react_hint_speed"},    {"bio.steps.rate", 1, "100%", ""},
      {"sensor.pinch", 0.3f, "30%", ""},                  {"gps.altitude", 1, "100%", "react_hint_altitude"},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.value));
    EXPECT_EQ(rangeValueText(c.source, c.value), c.text);
    EXPECT_EQ(rangeHintKey(c.source).value_or(""), std::string_view(c.hint));
  }
  EXPECT_EQ(releaseHintKey("hold"), "react_rel_hint_hold");
  EXPECT_EQ(releaseHintKey("glide"), "react_rel_hint_glide");
  EXPECT_EQ(releaseHintKey("fade"), "react_rel_hint_snap");

  EXPECT_EQ(fenceSource("north gate.2"), "gps.fence.north_gate2");
  EXPECT_EQ(fenceSource(".."), "gps.fence.zone");
  EXPECT_EQ(fenceZoneText("gps.fence.north_gate2"), "north_gate2");
  EXPECT_EQ(fenceZoneText("gps.fence"), "");
  EXPECT_EQ(stepPickTitle("drop", "session.beat", 0, 0), "drop · 1.1");
  EXPECT_EQ(stepPickTitle("", "session.beat", 1, 2), "session.beat · 2.3");
}

// What a key shows before anything is stored for it: its class's block, the
// window 0 … 1, no cooldown, one pass, snap with its hint, every beat, at 0.
TEST(ConditionEditor, AKeyWithoutADefinitionShowsTheDefaultsAndStoresNothing) {
  const struct {
    const char* key;
    bool window, every, at, cooldown, release;
  } keys[] = {{"bio.hr", true, false, false, true, true},
              {"session.beat", false, true, false, true, false},
              {"session.time", false, false, true, false, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    EditorFixture f;
    ReactConditionEditor& e = f.open(k.key);
    EXPECT_EQ(e.minSlider()->isVisible(), k.window);
    EXPECT_EQ(e.everyStepper()->isVisible(), k.every);
    EXPECT_EQ(e.atField()->isVisible(), k.at);
    EXPECT_EQ(e.cooldownSlider()->isVisible(), k.cooldown);
    EXPECT_EQ(e.releasePicker()->isVisible(), k.release);
    // An impulse source has nothing to release.
    EXPECT_EQ(e.impulseNote()->isVisible(), !k.release);
    if (k.window) {
      EXPECT_EQ(e.minText()->text(), QStringLiteral("40 bpm"));
      EXPECT_EQ(e.maxText()->text(), QStringLiteral("200 bpm"));
      EXPECT_EQ(e.minSlider()->value(), 0);
      EXPECT_EQ(e.maxSlider()->value(), e.maxSlider()->maximum());
    }
    EXPECT_EQ(e.cooldownText()->text(), QStringLiteral("0 ms"));
    EXPECT_EQ(e.repeatStepper()->label()->text(), QStringLiteral("1×"));
    EXPECT_EQ(e.releasePicker()->currentData().toString(), QStringLiteral("snap"));
    EXPECT_EQ(e.releaseHint()->text(), text("react_rel_hint_snap"));
    EXPECT_FALSE(e.releaseTimeField()->isVisible());
    EXPECT_EQ(e.everyStepper()->label()->text(), talvenLocalizedFormat(QStringLiteral("react_every_n"), {1}));
    EXPECT_EQ(e.atField()->field()->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.object().triggers.empty());
    EXPECT_FALSE(f.edit.dirty());
  }
}

TEST(ConditionEditor, TheZoneOfAGeofenceIsStoredAsItsSourceAsItIsTyped) {
  EditorFixture f;
  ReactConditionEditor& e = f.open("gps.fence.venue");
  EXPECT_TRUE(e.zoneField()->isVisible());
  EXPECT_TRUE(e.fenceHint()->isVisible());
  EXPECT_FALSE(e.impulseText()->isVisible());
  EXPECT_EQ(e.zoneField()->text(), QStringLiteral("venue"));
  f.click(e.zoneField());
  f.pressKey(Qt::Key_A, Qt::ControlModifier);
  f.type("north gate.2");
  EXPECT_EQ(f.stored("gps.fence.venue").src, "gps.fence.north_gate2");
  EXPECT_EQ(e.zoneField()->text(), QStringLiteral("north_gate2"));
  for (int i = 0; i < 11; ++i) f.pressKey(Qt::Key_Backspace);
  EXPECT_EQ(f.stored("gps.fence.venue").src, "gps.fence.zone");
  EXPECT_EQ(e.zoneField()->text(), QStringLiteral("zone"));
  // Another impulse key only tells what an impulse does.
  EditorFixture g;
  ReactConditionEditor& shake = g.open("sensor.shake");
  EXPECT_FALSE(shake.zoneField()->isVisible());
  EXPECT_TRUE(shake.impulseText()->isVisible());
  EXPECT_EQ(shake.classLabel()->text(), text("react_cls_impulse"));
}

TEST(ConditionEditor, TheWindowsBoundsAreStoredAsDraggedInAnyOrder) {
  EditorFixture f;
  ReactConditionEditor& e = f.open("bio.hrv");
  EXPECT_EQ(e.classLabel()->text(), text("react_cls_value"));
  EXPECT_EQ(e.rangeHint()->text(), text("react_hint_hr"));
  f.drag(e.maxSlider(), -e.maxSlider()->width() / 2);
  const float max = f.stored("bio.hrv").max;
  EXPECT_GT(max, 0.3f);
  EXPECT_LT(max, 0.7f);
  EXPECT_EQ(e.maxText()->text(), QString::fromStdString(rangeValueText("bio.hrv", max)));
  // The lower bound dragged past the upper one: both stay as they are.
  f.drag(f.editor("bio.hrv").minSlider(), 200);
  EXPECT_EQ(f.stored("bio.hrv").min, 1.0f);
  EXPECT_EQ(f.stored("bio.hrv").max, max);
  EXPECT_EQ(e.minText()->text(), QStringLiteral("200 ms"));
  // The cooldown follows its slider; the repeat stepper counts down to endless.
  f.drag(e.cooldownSlider(), 400);
  EXPECT_EQ(f.stored("bio.hrv").cooldown, 3000);
  EXPECT_EQ(e.cooldownText()->text(), QStringLiteral("3000 ms"));
  f.click(e.repeatStepper()->downButton());
  EXPECT_EQ(f.stored("bio.hrv").repeatN, 0);
  EXPECT_EQ(e.repeatStepper()->label()->text(), text("react_endless"));
  EXPECT_FALSE(e.repeatStepper()->downButton()->isEnabled());
  EXPECT_EQ(f.stored("bio.hrv").min, 1.0f);  // each control changes its one field
}

TEST(ConditionEditor, ATimeTakesANegativeSecondAsTypedAndShowsZero) {
  EditorFixture f;
  ReactConditionEditor& e = f.open("session.time");
  EXPECT_EQ(e.classLabel()->text(), text("react_cls_time"));
  f.enter(e.atField()->field(), "-2");
  EXPECT_EQ(f.stored("session.time").at, -2);
  EXPECT_EQ(e.atField()->field()->text(), QStringLiteral("0"));
  // Text that reads as no number stores nothing.
  f.enter(e.atField()->field(), "1e39");
  EXPECT_EQ(f.stored("session.time").at, -2);
  // The beat's stepper.
  EditorFixture g;
  ReactConditionEditor& beat = g.open("session.beat");
  g.click(beat.everyStepper()->upButton());
  EXPECT_EQ(g.stored("session.beat").every, 2);
  EXPECT_EQ(beat.everyStepper()->label()->text(), talvenLocalizedFormat(QStringLiteral("react_every_n"), {2}));
}

TEST(ConditionEditor, GlideShowsItsTimeAndHoldHidesItButKeepsIt) {
  EditorFixture f;
  ReactConditionEditor& e = f.open("env.light");
  f.choose(e.releasePicker(), 1);
  EXPECT_EQ(f.stored("env.light").release, "glide");
  EXPECT_TRUE(e.releaseTimeField()->isVisible());
  EXPECT_EQ(e.releaseTimeField()->field()->text(), QStringLiteral("200"));
  EXPECT_EQ(e.releaseHint()->text(), text("react_rel_hint_glide"));
  f.enter(e.releaseTimeField()->field(), "350");
  EXPECT_EQ(f.stored("env.light").releaseTime, 350);
  f.choose(e.releasePicker(), 2);
  EXPECT_EQ(f.stored("env.light").release, "hold");
  EXPECT_FALSE(e.releaseTimeField()->isVisible());
  EXPECT_EQ(f.stored("env.light").releaseTime, 350);
  EXPECT_EQ(e.releaseHint()->text(), text("react_rel_hint_hold"));
}

// The step rows by command, each over its step: what they show and what
// their controls store.
TEST(StepRows, EachCommandShowsItsControlsAndWritesItsField) {
  ActionStep wait = step("wait", 3, 250);
  ActionStep mute = step("mute");
  mute.fade = 100;
  ActionStep toggle = step("toggle");
  ActionStep param = step("param");
  param.paramTo = "radius";
  ActionStep spread = step("spread");
  spread.amount = 0.2;
  ActionSequence seq{{wait, mute, step("speed"), step("Move"), toggle, param},
                     {step("doppler"), spread, step("retrigger"), step("move")}};
  EditorFixture f;
  ReactConditionEditor& e = f.open("session.beat", seq);
  const auto row = [&e](size_t at) { return e.stepRows().at(at); };
  ASSERT_EQ(e.stepRows().size(), 10u);
  EXPECT_FALSE(e.customText()->isVisible());
  for (size_t at = 0; at < 10; ++at) EXPECT_EQ(row(at)->commandLabel()->text().toStdString(), row(at)->cmd());

  // Neither "speed" nor a capitalised "Move" can be edited.
  for (const size_t at : {2u, 3u}) {
    EXPECT_TRUE(row(at)->noneLabel());
    EXPECT_FALSE(row(at)->modePicker());
    EXPECT_FALSE(row(at)->timeField());
  }
  // A time above 0 is edited in ms; once 0, the beats are.
  EXPECT_FALSE(row(0)->timeShowsBeats());
  EXPECT_EQ(row(0)->timeField()->field()->text(), QStringLiteral("250"));
  f.enter(row(0)->timeField()->field(), "0");
  EXPECT_EQ(f.stepAt("session.beat", 0, 0).time, 0);
  EXPECT_TRUE(row(0)->timeShowsBeats());
  EXPECT_EQ(row(0)->timeField()->field()->text(), QStringLiteral("3"));
  // A negative fade is stored as 0.
  EXPECT_EQ(row(1)->fadeField()->field()->text(), QStringLiteral("100"));
  f.enter(row(1)->fadeField()->field(), "-5");
  EXPECT_EQ(f.stepAt("session.beat", 0, 1).fade, 0);
  // A toggle without a state is on.
  EXPECT_EQ(row(4)->statePicker()->currentText(), QStringLiteral("on"));
  f.choose(row(4)->statePicker(), 1);
  EXPECT_EQ(f.stepAt("session.beat", 0, 4).state, "off");
  // "—" clears the parameter.
  f.choose(row(5)->paramPicker(), 0);
  EXPECT_EQ(f.stepAt("session.beat", 0, 5).paramTo, "");
  f.choose(row(5)->paramPicker(), row(5)->paramPicker()->findText(QStringLiteral("offZ")));
  EXPECT_EQ(f.stepAt("session.beat", 0, 5).paramTo, "offZ");
  // The amount slider's end is the command's top.
  f.drag(row(6)->amountSlider(), 200);
  EXPECT_EQ(f.stepAt("session.beat", 1, 0).amount, 4);
  EXPECT_EQ(row(6)->amountText()->text(), QStringLiteral("4.00"));
  f.drag(row(7)->amountSlider(), 200);
  EXPECT_EQ(f.stepAt("session.beat", 1, 1).amount, 1);
  // A retrigger has the duration field of a start; a move always its jitter.
  EXPECT_TRUE(row(8)->durationField());
  f.enter(row(8)->durationField()->field(), "1500");
  EXPECT_EQ(f.stepAt("session.beat", 1, 2).dur, 1500);
  EXPECT_TRUE(row(9)->jitterSlider()->isVisible());
  EXPECT_EQ(row(9)->jitterText()->text(), QStringLiteral("0.00"));
  f.enter(row(9)->axisField(2)->field(), "-1.25");
  EXPECT_EQ(f.stepAt("session.beat", 1, 3).to, (TALVENPosition{0, 0, -1.25f}));
}

TEST(StepRows, APickOfAMoveTargetWritesAbsAndThePositionIntoItsStep) {
  ActionStep move = step("move");
  move.mode = "rel";
  move.label = "drop";
  ActionStep later = step("move");
  later.mode = "rel";
  EditorFixture f;
  ReactConditionEditor& e = f.open("sensor.shake", {{move}, {step("wait"), step("wait"), later}});
  TALVENMoveTarget& target = TALVENMoveTarget::shared();
  f.click(e.stepRows()[0]->setInSpaceButton());
  EXPECT_TRUE(target.active());
  EXPECT_EQ(target.title(), QStringLiteral("drop · 1.1"));
  EXPECT_EQ(f.opened.back(), QStringLiteral("spaceMonitor"));
  target.moveTo({1.5f, 0, -2});
  target.accept();
  EXPECT_EQ(f.stepAt("sensor.shake", 0, 0).mode, "abs");
  EXPECT_EQ(f.stepAt("sensor.shake", 0, 0).to, (TALVENPosition{1.5f, 0, -2}));
  // A cancelled pick writes nothing.
  f.click(f.editor("sensor.shake").stepRows()[3]->setInSpaceButton());
  EXPECT_EQ(target.title(), QStringLiteral("drop · 2.3"));
  target.moveTo({3, 3, 3});
  target.cancel();
  EXPECT_EQ(f.stepAt("sensor.shake", 1, 2).to, TALVENPosition{});
  EXPECT_EQ(f.stepAt("sensor.shake", 1, 2).mode, "rel");
}

TEST(StepRows, APickWithoutALabelIsTitledByItsKey) {
  EditorFixture f;
  ReactConditionEditor& e = f.open("session.beat", {{step("wait")}, {step("wait"), step("wait"), step("move")}});
  f.click(e.stepRows()[3]->setInSpaceButton());
  EXPECT_EQ(TALVENMoveTarget::shared().title(), QStringLiteral("session.beat · 2.3"));
}

// A pick holds the place of its step and its command: once the track is
// gone, or a preset has put a gain step at that place, the accept writes nothing.
TEST(StepRows, APickWhoseStepWentAwayMeanwhileWritesNothing) {
  {
    EditorFixture f;
    ReactConditionEditor& e = f.open("sensor.shake", {{step("move")}});
    f.click(e.stepRows()[0]->setInSpaceButton());
    f.edit.setTracks({});
    TALVENMoveTarget::shared().moveTo({1, 1, 1});
    TALVENMoveTarget::shared().accept();
    EXPECT_TRUE(f.edit.tracks().empty());
    EXPECT_FALSE(f.edit.dirty());
  }
  EditorFixture f;
  ReactConditionEditor& e = f.open("sensor.shake", {{step("move")}});
  f.click(e.stepRows()[0]->setInSpaceButton());
  ReactTriggerRow* row = f.view->lists()->triggerRow("sensor.shake");
  f.choose(row->presetPicker(), row->presetPicker()->findText(QStringLiteral("gainy")));
  ASSERT_EQ(f.stepAt("sensor.shake", 0, 0).cmd, "gain");
  const ActionStep gain = f.stepAt("sensor.shake", 0, 0);
  TALVENMoveTarget::shared().moveTo({1.5f, 0, -2});
  TALVENMoveTarget::shared().accept();
  EXPECT_EQ(f.stepAt("sensor.shake", 0, 0), gain);
  // The row of the gain step is a gain row now.
  EXPECT_EQ(f.editor("sensor.shake").stepRows()[0]->cmd(), "gain");
}

// The fields read and show the user's locale; the project's files keep the point.
TEST(ConditionEditor, FieldsFollowTheLocaleWhileSpatialJsonKeepsThePoint) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  {
    EditorFixture f;
    ActionStep wait = step("wait", 0.5);
    ReactConditionEditor& e = f.open("session.time", {{wait}});
    EXPECT_EQ(e.stepRows()[0]->timeField()->field()->text(), QStringLiteral("0,5"));
    f.enter(e.atField()->field(), "1,5");
    EXPECT_EQ(f.stored("session.time").at, 1.5);
    EXPECT_EQ(e.atField()->field()->text(), QStringLiteral("1,5"));
    ASSERT_TRUE(f.edit.writeJSONs());
    const std::string spatial = (f.edit.projectDir() + QStringLiteral("/spatial.json")).toStdString();
    EXPECT_EQ(testenv::commandOutput("jq -c '.tracks[0].triggers[\"session.time\"].at, "
                                     ".tracks[0].actions[\"session.time\"][0][0].beats' '" + spatial + "'"),
              "1.5\n0.5\n");
  }
  QLocale::setDefault(before);
}

TEST(ReactScreens, TheConditionOfAValueAndABeatTriggerAndTheStepRows) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    {
      EditorFixture f(language);
      f.open("bio.hr", {{step("gain", 0, 400), step("spread", 1)}},
             TlvTriggerDef{.src = "bio.hr", .min = 0.35f, .max = 0.8f, .cooldown = 250, .repeatN = 2,
                           .release = "glide", .releaseTime = 300});
      f.view->resize(1000, 720);
      testenv::saveScreen(*f.view, QStringLiteral("react-condition-value") + QString::fromLatin1(suffix));
    }
    {
      EditorFixture f(language);
      f.open("session.beat", {}, TlvTriggerDef{.src = "session.beat", .every = 4, .repeatN = 0});
      testenv::saveScreen(*f.view, QStringLiteral("react-condition-beat") + QString::fromLatin1(suffix));
    }
    EditorFixture f(language);
    ActionStep param = step("param", 0, 600);
    param.paramTo = "radius";
    param.amount = 0.8;
    param.ease = "inout";
    ActionStep move = step("move", 2);
    move.to = {1.5f, 0, -2};
    move.jitter = 0.2f;
    ActionStep pattern = step("pattern");
    pattern.patternTo = "rose3";
    ActionStep solo = step("solo", 1);
    solo.amount = 0.3;
    solo.fade = 120;
    ActionStep doppler = step("doppler");
    doppler.state = "on";
    doppler.amount = 2;
    ActionStep start = step("start");
    start.dur = 1500;
    f.open("sensor.shake", {{move, param, pattern}, {solo, doppler, start, step("speed")}});
    f.view->resize(1180, 760);
    testenv::saveScreen(*f.view, QStringLiteral("react-steps") + QString::fromLatin1(suffix));
  }
}

}  // namespace condition_editor_test
