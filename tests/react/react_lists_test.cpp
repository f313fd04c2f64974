// The reaction editor's trigger and rule lists over a real editing project,
// driven with real clicks, typing and keys: adding triggers from a scripted
// preset library, the name field and the key picker (used keys refused),
// the preset picker, the keyboard, stretching, the gear, the rehearse button
// and the timeline's playhead on the rehearsal's clock, the rule rows; and
// their pictures in both languages for scripts/screens.sh.
#include "core/localized_text.h"
#include "project/step_sequence.h"
#include "react/preset_library.h"
#include "react/react_lists_rules.h"
#include "react/react_trigger_lists.h"
#include "react/reaction_timeline_view.h"
#include "react/trigger_keys.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tab_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

namespace react_lists_test {

namespace {

using namespace reacttest;

// Looks the text up when called, so an expected text follows the language in force at that moment.
// Call it once the fixture has set the language.
QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// Two presets of the test's own: "alpha" (a move, then a gain) and "beta".
QString scriptedPresetFile() {
  // Written to a scratch folder so that the tests do not depend on the presets the application
  // ships. The file names beta first, yet the library lists alpha first; the tests that choose a
  // preset by its index rely on that order.
  const QString path = QString::fromStdString(testenv::scratchFolder("react-lists") + "/presets.json");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"beta": [[{"cmd": "gain", "time": 100}]],
                 "alpha": [[{"cmd": "move", "time": 400, "label": "x"}], [{"cmd": "gain", "beats": 2}]]})");
  return path;
}

// Adds the scripted preset library to the tab fixture, along with short ways to reach rows and
// keys. The usual order is to set up the objects, call showLists, and only then ask for lists or
// rows, because the view has to exist by then.
class ListsFixture : public TabFixture {
 public:
  explicit ListsFixture(const char* language = "en") : TabFixture(language), library(scriptedPresetFile()) {}

  void showLists() {
    show(&library);
    ASSERT_TRUE(view->lists());
  }
  ReactTriggerLists& lists() { return *view->lists(); }
  // A row is found by the key it has now, so after a rename it has to be asked for by the new
  // name.
  ReactTriggerRow& row(const std::string& key) {
    ReactTriggerRow* found = lists().triggerRow(key);
    EXPECT_TRUE(found) << key;
    return *found;
  }
  const EditTrack& objectAt(size_t at = 0) { return edit.tracks()[at]; }
  // The keys come in the order of the map, which the row numbers follow too. Capitals and the
  // underscore sort ahead of small letters, so "My_Kick_2" and "___" both stand before
  // "session.beat".
  std::vector<std::string> keys(size_t at = 0) {
    std::vector<std::string> result;
    for (const auto& [key, seq] : objectAt(at).actions) result.push_back(key);
    return result;
  }
  // A click on the row beside its controls.
  void clickRowBeside(const std::string& key) {
    ReactRowFrame* frame = row(key).frame();
    // Four pixels in from the right edge at half height, where no button or field would take the
    // click instead of the row.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 4, frame->height() / 2));
  }

  TALVENPresetLibrary library;
};

// Takes the milliseconds first, whereas step takes the beats first. So timed("gain", 0, 2) is two
// beats long and timed("move", 400) lasts 400 ms.
ActionStep timed(const char* cmd, double ms, double beats = 0) {
  ActionStep s = step(cmd, beats, ms);
  return s;
}

}  // namespace

TEST(ReactListsRules, ClassesKeysAndAmountTexts) {
  // The prefix alone does not decide: sensor.shake is an impulse while sensor.tilt.left is a
  // value. The made-up app.custom counts as an impulse.
  const struct {
    const char* source;
    TlvTriggerClass cls;
  } classes[] = {{"session.beat", TlvTriggerClass::beat},      {"session.time", TlvTriggerClass::time},
                 {"sensor.shake", TlvTriggerClass::impulse},   {"app.custom", TlvTriggerClass::impulse},
                 {"sensor.tilt.left", TlvTriggerClass::value}, {"bio.hr", TlvTriggerClass::value},
                 {"gps.speed", TlvTriggerClass::value}};
  for (const auto& c : classes) EXPECT_EQ(triggerClass(c.source), c.cls) << c.source;

  // A sign is shown even for zero, and minus zero reads as plus. 0.256 is rounded to two places
  // and becomes +0.26.
  const struct {
    float amount;
    const char* shown;
  } amounts[] = {{1, "+1.00"}, {-0.25f, "-0.25"}, {0, "+0.00"}, {-0.0f, "+0.00"}, {0.256f, "+0.26"}};
  for (const auto& a : amounts) EXPECT_EQ(ruleAmountText(a.amount), a.shown) << a.amount;

  // A catalogue key gives an empty text, which leaves the name field of such a row blank; any
  // other key is shown as it stands.
  EXPECT_EQ(triggerNameText("session.beat"), "");
  EXPECT_EQ(triggerNameText("My_Kick"), "My_Kick");

  EditTrack t;
  t.actions["session.time"] = {};
  t.actions["Kick"] = {};
  // The items depend on the row that asks. A key outside the catalogue adds one item at the end
  // for itself, and keys held by other rows of the same object are listed but disabled.
  const std::vector<TlvKeyItem> custom = triggerKeyItems(t, "Kick");
  ASSERT_EQ(custom.size(), triggerCatalogue.size() + 1);
  EXPECT_EQ(custom.back(), (TlvKeyItem{"Kick", {}, true})) << "its own name last";
  EXPECT_TRUE(custom[0].enabled);
  EXPECT_FALSE(custom[1].enabled) << "session.time is another row's";
  EXPECT_EQ(custom[1].symbol, "clock");
  // The same object asked for its other row: Kick is still one of its keys but gets no item here,
  // so the count is that of the catalogue.
  const std::vector<TlvKeyItem> own = triggerKeyItems(t, "session.time");
  EXPECT_EQ(own.size(), triggerCatalogue.size());
  EXPECT_TRUE(own[1].enabled) << "the row's own key";

  // The label goes on the first step of the first group. With that group empty the preset stays as
  // it is, and the gain in the second group is not labelled in its place.
  TlvPreset preset{.id = "p", .name = "P", .icon = "", .seq = {{}, {step("gain")}}};
  EXPECT_EQ(labelledPresetSequence(preset), preset.seq) << "no step in the first group: no label";
  preset.seq = {{step("move"), step("gain")}};
  EXPECT_EQ(labelledPresetSequence(preset)[0][0].label, "p");
  EXPECT_EQ(labelledPresetSequence(preset)[0][1].label, "");
}

TEST(ReactLists, AddingTakesTheNextFreeKeyWithTheFirstPresetLabelledAndSelectsIt) {
  ListsFixture f;
  f.object("a");
  f.object("b", {"session.beat", "session.time", "sensor.touch"});
  f.showLists();
  ASSERT_EQ(f.library.presets().front().id, "alpha");
  EXPECT_TRUE(f.lists().noneYetLabel()->isVisible());
  EXPECT_EQ(f.lists().noneYetLabel()->text(), text("react_none_yet"));
  EXPECT_TRUE(f.lists().triggerRows().empty());

  f.click(f.lists().addTriggerButton());
  ASSERT_EQ(f.keys(), std::vector<std::string>{"session.beat"});
  // What is added is the preset's own sequence with one change: the first step's label "x" from
  // the file gives way to the preset's id. The preset picker later recognises the sequence by this
  // label.
  ActionSequence expected = f.library.presets().front().seq;
  expected[0][0].label = "alpha";
  EXPECT_EQ(f.objectAt().actions.at("session.beat"), expected);
  EXPECT_TRUE(f.edit.dirty());
  EXPECT_FALSE(f.lists().noneYetLabel()->isVisible());
  ReactTriggerRow& beat = f.row("session.beat");
  EXPECT_TRUE(beat.frame()->isSelected());
  EXPECT_EQ(beat.chevronSymbol(), QStringLiteral("chevron.right.circle.fill"));
  EXPECT_EQ(beat.presetPicker()->currentText(), QString::fromStdString(f.library.presets().front().name));
  EXPECT_EQ(beat.keyPicker()->currentText(), QStringLiteral("session.beat"));
  EXPECT_EQ(beat.timeline()->seq(), expected);

  f.key(Qt::Key_N, Qt::ControlModifier);  // the tab's shortcut: the next key, selected
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"session.beat", "session.time"}));
  // The number is a place in the sorted keys: session.time comes after session.beat, so the new
  // row is 1.
  EXPECT_EQ(f.model().selectedRow(), 1);

  f.clickRow(1);
  f.click(f.lists().addTriggerButton());
  EXPECT_TRUE(f.objectAt(1).actions.contains("session.loop")) << "beat, time and touch in use";
  // The sorted keys are now sensor.touch, session.beat, session.loop and session.time, so the
  // added one is selected at 2 and not at the end.
  EXPECT_EQ(f.model().selectedRow(), 2);

  // Every catalogue key in use: nothing to add, the button says so.
  EditTracks tracks = f.edit.tracks();
  // Index 1 is object b, the one selected by the click above, so it is the one whose button is
  // checked. The whole list is changed as a copy and handed back through setTracks, which brings
  // the button up to date.
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue) tracks[1].actions[std::string(entry.key)] = {};
  f.edit.setTracks(tracks);
  EXPECT_FALSE(f.lists().addTriggerButton()->isEnabled());

  // Without presets: an empty sequence, shown as custom.
  TALVENPresetLibrary none(QStringLiteral(":/react/none.json"));
  // The plain base fixture is used because ListsFixture would bring the scripted presets along.
  TabFixture g;
  g.object("a");
  g.show(&none);
  QTest::mouseClick(g.view->lists()->addTriggerButton(), Qt::LeftButton);
  EXPECT_EQ(g.edit.tracks()[0].actions.at("session.beat"), ActionSequence{});
  EXPECT_EQ(g.view->lists()->triggerRow("session.beat")->presetPicker()->currentText(), text("react_custom"));
}

TEST(ReactLists, TheNameFieldRenamesAsTypedAndAnEmptiedFieldGivesBackTheSourceWithItsDefinition) {
  ListsFixture f;
  f.object("a", {"session.beat", "session.time"});
  f.track_("a").triggers["session.time"] = TlvTriggerDef{.src = "session.time", .cooldown = 250, .at = 4};
  f.showLists();
  EXPECT_EQ(f.row("session.time").nameField()->text(), "") << "a catalogue row";

  f.click(f.row("session.time").nameField());
  // Each typed character renames the key at once, so the row passes through several names before
  // the last one. The space and the dot both become underscores, which turns "My Kick.2" into
  // "My_Kick_2".
  f.type("My Kick.2");  // the row moves to the top as it is renamed; the typing follows it
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"My_Kick_2", "session.beat"}));
  ReactTriggerRow& custom = f.row("My_Kick_2");
  EXPECT_EQ(custom.nameField()->text(), QStringLiteral("My_Kick_2"));
  EXPECT_TRUE(custom.nameField()->hasFocus());
  // A name of one's own says nothing about what sets the trigger off, so the definition has to
  // keep the former key as its source.
  EXPECT_EQ(f.objectAt().triggers.at("My_Kick_2").src, "session.time");
  EXPECT_EQ(custom.keyPicker()->itemText(custom.keyPicker()->count() - 1), QStringLiteral("My_Kick_2"));
  EXPECT_EQ(custom.keyPicker()->currentIndex(), custom.keyPicker()->count() - 1);

  // Selecting everything first makes the backspace empty the field in one stroke. Deleting
  // character by character would rename the key at each shorter name on the way.
  QTest::keyClick(custom.nameField(), Qt::Key_A, Qt::ControlModifier);
  f.pressKey(Qt::Key_Backspace);
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"session.beat", "session.time"}));
  EXPECT_EQ(f.objectAt().triggers.at("session.time").cooldown, 250) << "the definition comes back with the source";
  EXPECT_EQ(f.objectAt().triggers.at("session.time").at, 4);

  f.click(f.row("session.beat").nameField());
  // Blanks do not count as an emptied field: three of them become three underscores. This row had
  // no definition before, so the rename has to make one that holds session.beat as its source.
  f.type("   ");
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"___", "session.time"}));
  EXPECT_EQ(f.objectAt().triggers.at("___").src, "session.beat");
}

TEST(ReactLists, TheKeyPickerMovesToFreeKeysOnlyAndAForcedMoveOntoAUsedKeyIsRefused) {
  ListsFixture f;
  f.object("a", {"Kick", "sensor.shake"});
  f.track_("a").triggers["Kick"] = TlvTriggerDef{.src = "bio.hr", .min = 0.3f};
  f.showLists();
  QComboBox* picker = f.row("Kick").keyPicker();
  const int shake = picker->findText(QStringLiteral("sensor.shake"));
  // Whether an entry can be chosen is kept on the items of the combo box's model, so the test
  // needs the model itself to read it.
  auto* items = qobject_cast<QStandardItemModel*>(picker->model());
  ASSERT_TRUE(items);
  EXPECT_FALSE(items->item(shake)->isEnabled()) << "the other row's key";
  EXPECT_TRUE(items->item(picker->findText(QStringLiteral("sensor.tilt")))->isEnabled());

  // Choosing a catalogue key replaces both the name Kick and the source bio.hr, while the other
  // settings, such as the minimum of 0.3, move along with the row.
  f.choose(picker, picker->findText(QStringLiteral("sensor.tilt")));
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"sensor.shake", "sensor.tilt"}));
  EXPECT_EQ(f.objectAt().triggers.at("sensor.tilt").src, "sensor.tilt") << "key and source";
  EXPECT_EQ(f.objectAt().triggers.at("sensor.tilt").min, 0.3f);
  EXPECT_EQ(f.row("sensor.tilt").keyPicker()->count(), static_cast<int>(triggerCatalogue.size()))
      << "no extra item for a catalogue key";

  const ActionSequence shakeSteps = f.objectAt().actions.at("sensor.shake");
  const LogCapture log;
  // The picker cannot offer this key, as its item is disabled, so the rename is asked of the
  // project directly. A refusal has to leave both keys and the steps already under sensor.shake as
  // they were; otherwise one sequence would overwrite the other.
  f.edit.renameTrackAction("a", "sensor.tilt", "sensor.shake");
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Trigger-Name schon belegt: sensor.shake"));
  EXPECT_EQ(f.keys(), (std::vector<std::string>{"sensor.shake", "sensor.tilt"}));
  EXPECT_EQ(f.objectAt().actions.at("sensor.shake"), shakeSteps);
}

TEST(ReactLists, PresetPickerKeyboardStretchAndGear) {
  ListsFixture f;
  f.object("a", {"app.go", "session.beat", "sensor.shake"});
  // One step is measured in milliseconds and the other in beats, so stretching has to reach both
  // kinds of length.
  f.track_("a").actions["app.go"] = {{timed("move", 400, 0), timed("gain", 0, 2)}};
  f.showLists();
  EXPECT_EQ(f.row("app.go").presetPicker()->currentText(), text("react_custom")) << "no label";

  {
    SCOPED_TRACE("the preset picker");
    QComboBox* picker = f.row("sensor.shake").presetPicker();
    f.choose(picker, 1);  // "beta"
    ActionSequence beta = f.library.preset("beta")->seq;
    beta[0][0].label = "beta";
    EXPECT_EQ(f.objectAt().actions.at("sensor.shake"), beta);
    EXPECT_EQ(picker->currentText(), QStringLiteral("beta"));
    // The last item stands for a custom sequence and has no steps to put in, so choosing it leaves
    // the sequence alone and the picker goes back to beta.
    f.choose(picker, picker->count() - 1);  // custom changes nothing
    EXPECT_EQ(f.objectAt().actions.at("sensor.shake"), beta);
    EXPECT_EQ(picker->currentText(), QStringLiteral("beta")) << "the picker shows what the sequence holds";
  }
  {
    SCOPED_TRACE("½× and 2×");
    const ActionSequence before = f.objectAt().actions.at("app.go");
    f.click(f.row("app.go").halfButton());
    EXPECT_EQ(f.objectAt().actions.at("app.go"), stretchActionSequence(before, 0.5));
    EXPECT_EQ(f.objectAt().actions.at("app.go")[0][0].time, 200);
    f.click(f.row("app.go").doubleButton());
    // The two doublings follow one halving, so the gain's beats go from 2 to 1, back to 2 and on
    // to 4.
    f.click(f.row("app.go").doubleButton());
    EXPECT_EQ(f.objectAt().actions.at("app.go")[0][1].beats, 4);
  }
  {
    SCOPED_TRACE("a second gear closes the first");
    f.click(f.row("app.go").gearButton());
    EXPECT_EQ(f.model().expandedThresh(), "app.go");
    EXPECT_EQ(f.row("app.go").gearSymbol(), QStringLiteral("gearshape.fill"));
    // The model holds the key of one open row at most, so opening this gear replaces app.go.
    // Clicking the same gear again leaves the value empty.
    f.click(f.row("sensor.shake").gearButton());
    EXPECT_EQ(f.model().expandedThresh(), "sensor.shake");
    EXPECT_EQ(f.row("app.go").gearSymbol(), QStringLiteral("gearshape"));
    f.click(f.row("sensor.shake").gearButton());
    EXPECT_FALSE(f.model().expandedThresh());
  }
  {
    SCOPED_TRACE("up and down within the keys; Delete removes at once and selects the row above");
    f.track_("a").triggers["session.beat"] = TlvTriggerDef{.src = "session.beat", .cooldown = 90};
    // Clicked beside the controls so that the list itself gets the focus; a focused field or
    // picker would take the arrow keys and Delete for itself.
    f.clickRowBeside("app.go");
    EXPECT_TRUE(f.lists().hasFocus());
    // Four presses from row 0 with three keys: the selection reaches 2 and stays there, without
    // wrapping round to the top.
    for (int i = 0; i < 4; ++i) f.pressKey(Qt::Key_Down);
    EXPECT_EQ(f.model().selectedRow(), 2) << "held at the last key";
    EXPECT_TRUE(f.row("session.beat").frame()->isSelected());
    f.pressKey(Qt::Key_Delete);
    EXPECT_EQ(f.keys(), (std::vector<std::string>{"app.go", "sensor.shake"}));
    EXPECT_EQ(f.objectAt().triggers.at("session.beat").cooldown, 90) << "the definition stays";
    EXPECT_EQ(f.model().selectedRow(), 1);
    EXPECT_TRUE(f.script.alertsShown.empty()) << "no question";
    // The first press goes from 1 to 0 and the second is held there. Delete then removes app.go,
    // and with no row above it the selection stays at 0 on the key that moves up.
    f.pressKey(Qt::Key_Up);
    f.pressKey(Qt::Key_Up);
    EXPECT_EQ(f.model().selectedRow(), 0);
    f.pressKey(Qt::Key_Delete);
    EXPECT_EQ(f.keys(), std::vector<std::string>{"sensor.shake"});
    EXPECT_EQ(f.model().selectedRow(), 0) << "row 0 keeps 0";
  }
  {
    SCOPED_TRACE("remove asks first");
    f.script.alertAnswers = {0};
    f.click(f.row("sensor.shake").removeButton());
    EXPECT_EQ(f.model().confirmDelete(), "sensor.shake");
    // The click only notes the key to be confirmed; the question itself appears once the event
    // loop runs. The scripted answer 0 is the cancel, so the key survives.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.script.alertsShown.size(), 1u);
    EXPECT_EQ(f.keys(), std::vector<std::string>{"sensor.shake"}) << "cancelled";
  }
}

TEST(ReactLists, TheRehearseButtonAndTheTimelinesPlayheadFollowTheRehearsal) {
  ListsFixture f;
  f.addRehearsed("a", {{timed("move", 2000)}, {timed("gain", 1000)}});
  f.object("b", {"app.go"});
  f.showLists();
  ReactTriggerRow& row = f.row("app.go");
  // -1 stands for no playhead. It is also the value while a rehearsal runs but the row's sequence
  // has not started.
  EXPECT_EQ(row.timeline()->elapsedSec(), -1);
  EXPECT_EQ(row.rehearseSymbol(), QStringLiteral("play.circle"));
  f.click(row.rehearseButton());
  ASSERT_TRUE(f.audition.isActive("a"));
  EXPECT_EQ(row.rehearseSymbol(), QStringLiteral("stop.circle.fill"));
  f.frame();
  EXPECT_EQ(row.timeline()->elapsedSec(), -1) << "no sequence runs yet";
  f.audition.fireTrigger("app.go", 1);
  // This frame finds the impulse and starts the sequence, so its elapsed time is taken as the base
  // for the next reading. The 0.75 s that follow still fall within the two-second move.
  f.frame(0.5);
  const double started = row.timeline()->elapsedSec();
  EXPECT_GE(started, 0);
  f.frame(0.75);
  EXPECT_NEAR(row.timeline()->elapsedSec(), started + 0.75, 2.0 / 48000) << "whole samples of the player's clock";
  EXPECT_EQ(row.timeline()->elapsedSec(), f.model().rehearsedSequenceElapsed());
  ASSERT_TRUE(row.timeline()->elapsedText());

  f.clickRow(1);  // another object: its timeline shows no playhead
  // Object b has a trigger of the same name, so the row has to compare the rehearsed object as
  // well as the key, or it would show the playhead of a.
  EXPECT_EQ(f.row("app.go").timeline()->elapsedSec(), -1);
  EXPECT_EQ(f.row("app.go").rehearseSymbol(), QStringLiteral("play.circle"));
  f.clickRow(0);
  // The rehearsal went on while b was shown, so this click stops it instead of starting a new one.
  f.click(f.row("app.go").rehearseButton());
  EXPECT_FALSE(f.audition.running());
}

TEST(ReactLists, RuleRowsShowAndEditTheirRules) {
  ListsFixture f;
  f.object("a");
  f.track_("a").defaultTrigger = "bio.hr";
  f.showLists();
  EXPECT_TRUE(f.lists().ruleRows().empty()) << "the header and the add button only";
  EXPECT_TRUE(f.lists().addRuleButton()->isVisible());
  EXPECT_EQ(f.lists().continuousTitle()->text(), text("react_continuous").toUpper());

  f.click(f.lists().addRuleButton());
  // A new rule begins with fixed values; the object's default trigger bio.hr is not used for its
  // source.
  ASSERT_EQ(f.objectAt().react, (std::vector<TlvReactRule>{{"sensor.tilt", "radius", 1.0f, "lin"}}));
  ASSERT_EQ(f.lists().ruleRows().size(), 1u);
  ReactRuleRow& rule = *f.lists().ruleRows()[0];
  EXPECT_EQ(rule.sourcePicker()->currentText(), QStringLiteral("sensor.tilt"));
  EXPECT_EQ(rule.targetPicker()->currentText(), QStringLiteral("radius"));
  EXPECT_EQ(rule.amountLabel()->text(), QStringLiteral("+1.00"));
  EXPECT_EQ(rule.amountRole(), QStringLiteral("accent"));

  // Down to -1, then up by tenths and hundredths: -0.25.
  QSlider* slider = rule.amountSlider();
  QTest::keyClick(slider, Qt::Key_Home);
  // From -1, seven tenths lead to -0.3 and five hundredths to -0.25. The colour role follows the
  // sign: accent2 below zero, accent from zero up.
  for (int i = 0; i < 7; ++i) QTest::keyClick(slider, Qt::Key_PageUp);
  for (int i = 0; i < 5; ++i) QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_FLOAT_EQ(f.objectAt().react[0].amount, -0.25f);
  EXPECT_EQ(rule.amountLabel()->text(), QStringLiteral("-0.25"));
  EXPECT_EQ(rule.amountRole(), QStringLiteral("accent2"));
  // QSlider counts in whole numbers, so 25 hundredths up from -0.25 land on zero exactly and the
  // comparison needs no tolerance.
  for (int i = 0; i < 25; ++i) QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_EQ(f.objectAt().react[0].amount, 0.0f);
  EXPECT_EQ(rule.amountLabel()->text(), QStringLiteral("+0.00"));
  EXPECT_EQ(rule.amountRole(), QStringLiteral("accent"));

  f.choose(rule.targetPicker(), 7);
  EXPECT_EQ(f.objectAt().react[0].target, "gain");
  f.choose(rule.sourcePicker(), rule.sourcePicker()->findText(QStringLiteral("env.noise")));
  EXPECT_EQ(f.objectAt().react[0].src, "env.noise");

  f.track_("a").react[0].src = "";  // the default trigger stands in
  // The source was written straight into the track, so the rows are read again only after this
  // click has made a real edit. It also adds the second rule, which the next lines use.
  f.click(f.lists().addRuleButton());
  // The reference taken at the first rule is still in use: adding rules must keep the existing row
  // and refresh it, not build a new one.
  EXPECT_EQ(rule.sourcePicker()->currentText(), QStringLiteral("bio.hr"));
  f.track_("a").react[1].src = "app.elsewhere";
  f.click(f.lists().addRuleButton());
  EXPECT_EQ(f.lists().ruleRows()[1]->sourcePicker()->currentIndex(), -1) << "an outside key matches no item";

  // Three rules exist by now. Removing the first moves the one with the outside key up to index 0,
  // and unlike the remove button of a trigger this asks no question.
  f.click(f.lists().ruleRows()[0]->removeButton());
  EXPECT_EQ(f.objectAt().react.size(), 2u);
  EXPECT_EQ(f.objectAt().react[0].src, "app.elsewhere");
  EXPECT_TRUE(f.script.alertsShown.empty());
}

TEST(ReactScreens, TheListsWithThreeTriggersOneCustomNamedTwoRulesAndTimelines) {
  // One picture for each language, with everything set up anew in between. The suffix keeps the
  // German one from overwriting the English one.
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    ListsFixture f(language);
    f.addRehearsed("a", {{timed("move", 800), timed("gain", 400)}, {timed("solo", 600)}, {timed("wait", 0)}}, "Drop");
    f.track_("a").name = "Kick";
    // Drop is a name of its own, so it runs when its source fires: the sensor.shake impulse below
    // is what starts it.
    f.track_("a").triggers["Drop"] = TlvTriggerDef{.src = "sensor.shake"};
    f.track_("a").actions["session.beat"] = {{timed("pattern", 0, 1)}, {timed("move", 0, 2), timed("spread", 0, 2)}};
    f.track_("a").actions["session.beat"][0][0].label = "alpha";
    f.track_("a").actions["sensor.tilt"] = {{timed("gain", 300)}};
    f.track_("a").react = {{"sensor.tilt", "radius", 0.6f, "lin"}, {"bio.hr", "gain", -0.35f, "lin"}};
    f.showLists();
    f.view->resize(1060, 1040);
    // The keys sort as Drop, sensor.tilt and session.beat, so row 1 is sensor.tilt, while the
    // sequence that plays belongs to row 0.
    f.model().setSelectedRow(1);
    f.start("a");
    f.frame();
    f.audition.fireTrigger("sensor.shake", 1);
    f.frame(0.5);
    // The frame before starts the sequence. Another 0.4 s puts the playhead about halfway through
    // the 800 ms move, where the picture shows it clearly.
    f.frame(0.4);
    testenv::saveScreen(*f.view, QStringLiteral("react-lists") + QString::fromLatin1(suffix));
  }
}

}  // namespace react_lists_test
