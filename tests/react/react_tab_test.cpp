// The reaction editor tab over a real editing project, driven with real
// clicks and keys: the object list and its selection rules, the reactive
// switch and the delete confirmation (scripted dialogs), leaving the tab, the
// test pads on the trigger bus or through a rehearsal (scripted stem player,
// stepped timers), the free key field, panic, the presets bar and the
// rehearsal row; and its pictures in both languages for scripts/screens.sh.
#include "app/dark_appearance.h"
#include "tab_fixture.h"
#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "react/action_runtime.h"
#include "react/preset_library.h"
#include "react/react_monitor_bar.h"
#include "react/react_object_column.h"
#include "react/react_presets_bar.h"
#include "react/react_rehearsal_row.h"
#include "react/react_tab_rules.h"
#include "react/react_tab_view.h"
#include "react/scene_state.h"
#include "react/step_maths.h"
#include "react/trigger_keys.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace react_tab_test {

namespace {

using namespace reacttest;

// Expected texts go through a lookup by key, so the checks do not depend on the wording of one
// language.
QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

}  // namespace

TEST(ReactTabRules, PadsKeysAndTheRehearsalClock) {
  EXPECT_EQ(padShortKey("sensor.tilt.left"), "tilt.left");
  EXPECT_EQ(padShortKey("gps.speed"), "gps.speed");
  EXPECT_EQ(padShortKey("app.custom"), "app.custom");
  EXPECT_EQ(padShortKey("env.bio.x"), "x") << "every family goes";
  // The app prefix is added unless it is there already; an empty field stays empty instead of
  // becoming a bare prefix.
  EXPECT_EQ(appTriggerKey("custom"), "app.custom");
  EXPECT_EQ(appTriggerKey("app.x"), "app.x");
  EXPECT_EQ(appTriggerKey(" x"), "app. x") << "no trimming";
  EXPECT_EQ(appTriggerKey(""), "");
  // 480000 frames at 48000 a second are 10 s, so 2500 ms in is a quarter. Past the end the share
  // is held at 1, and a rate or length of 0 gives 0 instead of a division.
  EXPECT_EQ(rehearsalLengthMS(480000, 48000), 10000);
  EXPECT_EQ(rehearsalLengthMS(480000, 0), 0);
  EXPECT_EQ(rehearsalProgress(2500, 10000), 0.25);
  EXPECT_EQ(rehearsalProgress(12000, 10000), 1);
  EXPECT_EQ(rehearsalProgress(100, 0), 0);
  EXPECT_FALSE(arrowPick(std::nullopt, 1, 0));
}

TEST(ReactTab, ObjectRowsBadgesAndTheEmptyPane) {
  TabFixture f;
  EditTrack bed;
  bed.id = "bed";
  bed.type = "bed";
  // A track of type bed is no object of the tab: the project is not empty, yet the list is.
  f.edit.setTracks({bed});
  f.show();
  EXPECT_EQ(f.list().rowCount(), 0);
  EXPECT_TRUE(f.view->showsNoObjects());
  EXPECT_FALSE(f.model().selectedTrack());
  QTest::keyClick(&f.list(), Qt::Key_Down);  // an empty list ignores the arrows
  EXPECT_FALSE(f.model().selectedTrack());

  // The number after the keys is how many rules the object has. A badge adds one for the rules as
  // a whole to the number of sequences: a has 2 + 1 = 3, b has 0 + 1 = 1, and c with neither has
  // no badge.
  f.object("a", {"session.beat", "sensor.shake"}, 3);
  f.object("b", {}, 1, false);
  f.object("c");
  ASSERT_EQ(f.list().rowCount(), 3);
  EXPECT_FALSE(f.view->showsNoObjects());
  EXPECT_EQ(f.list().rowName(1), QStringLiteral("Obj b"));
  EXPECT_EQ(f.list().rowBadge(0), QStringLiteral("3")) << "two sequences, the rules once";
  EXPECT_EQ(f.list().rowBadge(1), QStringLiteral("1"));
  EXPECT_FALSE(f.list().rowBadge(2));
  EXPECT_EQ(f.list().rowSymbol(0), QStringLiteral("bolt.circle.fill"));
  EXPECT_EQ(f.list().rowSymbol(1), QStringLiteral("circle"));
  EXPECT_EQ(f.list().rowToolTip(1), text("react_off_hint"));
  EXPECT_TRUE(f.list().rowHighlighted(0)) << "no pick yet: the first object is edited";
  EXPECT_EQ(f.view->headerName(), QStringLiteral("Obj a"));
}

TEST(ReactTab, PicksByClickAndArrowsHeldAtTheEndsAndARemovedPickFallsBackToTheFirst) {
  TabFixture f;
  for (const char* id : {"a", "b", "c"}) f.object(id);
  f.show();
  EXPECT_EQ(f.model().selectedTrack(), "a") << "shown: the first object is picked";
  // A row of the old object means nothing in the new one, so picking another object puts the
  // selected row back to 0.
  f.model().setSelectedRow(3);
  f.clickRow(2);
  EXPECT_EQ(f.model().selectedTrack(), "c");
  EXPECT_EQ(f.model().selectedRow(), 0);
  EXPECT_TRUE(f.list().hasFocus());
  QTest::keyClick(&f.list(), Qt::Key_Down);
  EXPECT_EQ(f.model().selectedTrack(), "c") << "down on the last row";
  // Three steps up from the last of three rows is one more than there are, 2, 1, 0 and 0 again:
  // the pick holds at the end instead of wrapping round.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&f.list(), Qt::Key_Up);
  EXPECT_EQ(f.model().selectedTrack(), "a") << "up on the first row";
  QTest::keyClick(&f.list(), Qt::Key_Right);
  EXPECT_EQ(f.model().selectedTrack(), "a");

  f.clickRow(2);
  // The picked object is taken out while the tab is open. The pick itself is not rewritten; list
  // and header fall back to the first object, and Down then goes from position 0 to 1, which is b.
  EditTracks tracks = f.edit.tracks();
  tracks.pop_back();  // "c" goes
  f.edit.setTracks(tracks);
  EXPECT_EQ(f.model().selectedTrack(), "c") << "the pick keeps its value";
  EXPECT_TRUE(f.list().rowHighlighted(0));
  EXPECT_EQ(f.view->headerName(), QStringLiteral("Obj a"));
  QTest::keyClick(&f.list(), Qt::Key_Down);
  EXPECT_EQ(f.model().selectedTrack(), "b") << "the arrows count from position 0";
}

TEST(ReactTab, TheSwitchAndTheDeleteConfirmationWriteOnlyTheirObject) {
  TabFixture f;
  f.object("a", {"app.go", "session.beat"});
  f.object("b", {"app.go"});
  TlvTriggerDef def;
  def.src = "app.go";
  def.min = 0.4f;
  // The tracks are changed in a copy and handed back by setTracks, which does not mark the project
  // as changed. A dirty flag further down therefore comes from the tab's own writing.
  EditTracks tracks = f.edit.tracks();
  tracks[0].triggers["app.go"] = def;
  f.edit.setTracks(tracks);
  f.show();
  ASSERT_FALSE(f.edit.dirty());

  f.model().setReactive("gone", false);  // a track removed while the tab showed it
  EXPECT_FALSE(f.edit.dirty());

  // One answer for each alert in turn: 0 cancels the first request, 1 confirms the second one
  // further down.
  f.script.alertAnswers = {0, 1};
  f.model().requestDelete("app.go");
  QCoreApplication::processEvents();  // the alert opens after the click
  ASSERT_EQ(f.script.alertsShown.size(), 1u);
  const TALVENAlert& asked = f.script.alertsShown[0];
  EXPECT_EQ(asked.message, text("react_delete_title"));
  EXPECT_TRUE(asked.informativeText.contains(QStringLiteral("app.go")));
  // The scripted answers are positions in this list, so its order matters: Escape stands for 0,
  // cancel, and 1 is marked as the destructive one.
  EXPECT_EQ(asked.buttons, (QStringList{text("react_delete_cancel"), text("react_delete_confirm")}));
  EXPECT_EQ(asked.escapeButton, 0);
  EXPECT_EQ(asked.destructiveButton, 1);
  EXPECT_EQ(f.edit.tracks()[0].actions.size(), 2u) << "cancelled";
  EXPECT_FALSE(f.model().confirmDelete());
  EXPECT_FALSE(f.edit.dirty());

  QCheckBox& reactive = *f.view->reactiveSwitch();
  QTest::mouseClick(&reactive, Qt::LeftButton);
  EXPECT_FALSE(f.edit.tracks()[0].reactive);
  EXPECT_TRUE(f.edit.dirty());
  EXPECT_TRUE(f.view->showsDisabled());
  QTest::mouseClick(&reactive, Qt::LeftButton);
  EXPECT_TRUE(f.edit.tracks()[0].reactive);
  EXPECT_FALSE(f.view->showsDisabled());

  f.model().requestDelete("app.go");
  QCoreApplication::processEvents();
  // Both objects have app.go, and the deletion goes by object as well as key: a loses its
  // sequence, b keeps its own.
  EXPECT_FALSE(f.edit.tracks()[0].actions.contains("app.go"));
  EXPECT_EQ(f.edit.tracks()[0].triggers.at("app.go"), def) << "the definition stays";
  EXPECT_TRUE(f.edit.tracks()[1].actions.contains("app.go"));

  // The object asked about goes before the answer: nothing is deleted, the question ends.
  f.script.alertAnswers = {1};
  f.clickRow(1);
  f.model().requestDelete("app.go");
  f.edit.setTracks({f.edit.tracks()[0]});
  // Taken between the request and the queued alert: a is now the object shown, and the confirmed
  // answer meant for b must not be carried out on it.
  const std::map<std::string, ActionSequence> before = f.edit.tracks()[0].actions;
  QCoreApplication::processEvents();
  EXPECT_EQ(f.edit.tracks()[0].actions, before);
  EXPECT_FALSE(f.model().confirmDelete());
}

TEST(ReactTab, LeavingStopsTheRehearsalAndEmptiesTheBusAndPadClearUnlightsThePads) {
  TabFixture f;
  f.addRehearsed("a");
  f.show();
  // 2 holds its value and 1 flashes, so both kinds of lit pad are there to be cleared.
  f.key(Qt::Key_2);
  f.key(Qt::Key_1);
  EXPECT_TRUE(f.lit(1));
  EXPECT_TRUE(f.lit(2));
  f.audition.clearPads();  // not rehearsing: the pads follow all the same
  EXPECT_FALSE(f.lit(1));
  EXPECT_FALSE(f.lit(2));
  EXPECT_EQ(f.model().heldTrigger(), "");

  f.start("a");
  f.key(Qt::Key_2);
  EXPECT_EQ(f.bus("sensor.tilt.left"), 0.9f);
  // A claim on the scene, put there by hand, shows that hiding the tab clears these too, along
  // with the rehearsal and the bus.
  TALVENSceneState::shared().setMute("a", true, 0);
  f.view->hide();
  EXPECT_FALSE(f.audition.running());
  EXPECT_TRUE(TALVENTriggerBus::shared().snapshot().empty());
  EXPECT_TRUE(TALVENSceneState::shared().mute.empty());
}

TEST(ReactTab, PadsFireImpulsesAndHoldValues) {
  TabFixture f;
  f.addRehearsed("a");
  f.show();
  {
    SCOPED_TRACE("1 while the project plays: on the bus 0.08 s, lit 0.15 s");
    f.key(Qt::Key_1);
    EXPECT_EQ(f.bus("sensor.shake"), 0.9f);
    EXPECT_TRUE(f.lit(1));
    // Both ends are checked to the millisecond: the bus value goes at 79 + 1 = 80, the light at 80
    // + 69 + 1 = 150.
    f.advance(79);
    EXPECT_TRUE(f.bus("sensor.shake"));
    f.advance(1);
    EXPECT_FALSE(f.bus("sensor.shake"));
    f.advance(69);
    EXPECT_TRUE(f.lit(1));
    f.advance(1);
    EXPECT_FALSE(f.lit(1));
  }
  {
    SCOPED_TRACE("not playing: the log line, nothing on the bus, the pad still flashes");
    f.playing = false;
    const LogCapture log;
    f.key(Qt::Key_1);
    EXPECT_EQ(log.startingWith("▶️ Impuls sensor.shake: kein Playback — blauen Play an einer Reaktion druecken").size(),
              1u);
    EXPECT_FALSE(f.bus("sensor.shake"));
    EXPECT_TRUE(f.lit(1));
    f.advance(150);
  }
  {
    SCOPED_TRACE("2, 3, 3: hold, move the hold, let go; a moved slider leaves the held value");
    // The hold moves rather than adding up: 3 takes it from 2, whose value leaves the bus, and 3
    // again lets go.
    f.key(Qt::Key_2);
    EXPECT_EQ(f.bus("sensor.tilt.left"), 0.9f) << "a held value needs no playback";
    f.key(Qt::Key_3);
    EXPECT_FALSE(f.bus("sensor.tilt.left"));
    EXPECT_EQ(f.bus("sensor.tilt.right"), 0.9f);
    EXPECT_TRUE(f.monitor().pad(3)->isHeld());
    // The amount is read when a pad is pressed. Moving the slider to 0 is for the next press,
    // while the held trigger stays at its 0.9.
    QTest::keyClick(f.monitor().amountSlider(), Qt::Key_Home);
    EXPECT_EQ(f.model().testAmount(), 0);
    EXPECT_EQ(f.monitor().amountText(), QStringLiteral("0.00"));
    EXPECT_EQ(f.bus("sensor.tilt.right"), 0.9f);
    f.key(Qt::Key_3);
    EXPECT_FALSE(f.bus("sensor.tilt.right"));
    EXPECT_EQ(f.model().heldTrigger(), "");
    // Back to the amount that the rehearsal part at the end expects on the bus.
    f.model().setTestAmount(0.9);
  }
  f.playing = true;
  {
    SCOPED_TRACE("two impulses 0.1 s apart go dark 0.15 s after the first; another key takes the flash");
    // The light goes out by the first impulse's timer: pressed at 0 and 100 ms, it is dark at 150.
    // The 200 ms after that let the second timer, due at 250, run out before the next check.
    f.key(Qt::Key_1);
    f.advance(100);
    f.key(Qt::Key_1);
    f.advance(50);
    EXPECT_FALSE(f.lit(1));
    f.advance(200);
    // Counted from this press, 4 follows at 50 ms and takes the light. The first timer ends at
    // 150, finds another key lit and leaves it; the second ends at 50 + 150 = 200.
    f.key(Qt::Key_1);
    f.advance(50);
    f.key(Qt::Key_4);
    EXPECT_FALSE(f.lit(1));
    EXPECT_TRUE(f.lit(4));
    f.advance(100);
    EXPECT_TRUE(f.lit(4)) << "the first impulse's end leaves another key lit";
    f.advance(50);
    EXPECT_FALSE(f.lit(4));
  }
  {
    SCOPED_TRACE("in a rehearsal an impulse lasts 0.35 s");
    f.start("a");
    // 80 ms would end an impulse outside a rehearsal, so a value that is still there shows the
    // longer time in force: 80 + 270 = 350.
    f.key(Qt::Key_1);
    f.advance(80);
    EXPECT_EQ(f.bus("sensor.shake"), 0.9f);
    f.advance(270);
    EXPECT_FALSE(f.bus("sensor.shake"));
  }
}

TEST(ReactTab, TheFreeKeyFieldKeepsItsDigitsAndFiresAsAnAppKey) {
  TabFixture f;
  f.object("a");
  f.show();
  QLineEdit& field = *f.monitor().appKeyField();
  const struct {
    const char* typed;
    const char* fired;  // empty: nothing
  } cases[] = {{"custom1", "app.custom1"}, {"app.x", "app.x"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    field.clear();
    f.model().setAppKey("");
    field.setFocus();
    // Digits are pad shortcuts elsewhere in the tab, so the 1 typed here must reach the field and
    // fire no pad.
    QTest::keyClicks(&field, QString::fromLatin1(c.typed));
    QTest::keyClick(&field, Qt::Key_Return);  // fires nothing
    EXPECT_EQ(field.text(), QString::fromLatin1(c.typed)) << "the digit stays in the field";
    EXPECT_FALSE(f.bus("sensor.shake")) << "no pad fired";
    EXPECT_EQ(f.model().pulseKey(), "");
    QTest::mouseClick(f.monitor().fireButton(), Qt::LeftButton);
    EXPECT_EQ(f.model().pulseKey(), c.fired);
    if (*c.fired) {
      EXPECT_EQ(f.bus(c.fired), 0.9f);
    }
    // Ends the pulse; the next case expects pulseKey to be empty before the button is clicked.
    f.advance(150);
  }
  QTest::mouseClick(f.monitor().monitorButton(), Qt::LeftButton);
  EXPECT_EQ(f.opened, std::vector<QString>{QStringLiteral("spaceMonitor")});
}

TEST(ReactTab, EscapeClearsTheBusAndTheClaimsWhileSequencesRunOn) {
  TabFixture f;
  // The sequence is started by a bus value and claims a solo, so Escape has both a value and a
  // claim to clear while the sequence itself is left running.
  f.addObject("a", "app.go", {{step("solo", 8)}});
  f.show();
  f.set("app.go", 1);
  f.tick();
  ASSERT_TRUE(isSequenceRunning("a"));
  ASSERT_FALSE(TALVENSceneState::shared().solo.empty());
  f.key(Qt::Key_2);
  f.key(Qt::Key_Escape);
  EXPECT_TRUE(TALVENTriggerBus::shared().snapshot().empty());
  EXPECT_TRUE(TALVENSceneState::shared().solo.empty());
  EXPECT_EQ(f.model().heldTrigger(), "");
  EXPECT_TRUE(isSequenceRunning("a"));
}

TEST(ReactTab, PresetsGoUnderTheSelectedTriggerOrTheNextFreeKey) {
  TabFixture f;
  f.object("a");
  f.object("full");
  EditTracks tracks = f.edit.tracks();
  // An empty sequence still takes its key, so this object has no free one left in the catalogue.
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue) tracks[1].actions[std::string(entry.key)] = {};
  f.edit.setTracks(tracks);
  f.show();
  ReactPresetsBar& bar = *f.view->presetsBar();
  ASSERT_EQ(bar.chips().size(), f.presets.presets().size());
  ASSERT_GE(bar.chips().size(), 2u);
  const TlvPreset& first = f.presets.presets()[0];
  const TlvPreset& second = f.presets.presets()[1];
  EXPECT_EQ(bar.chips()[0]->name(), QString::fromStdString(first.name));
  EXPECT_EQ(bar.chips()[0]->length(), actionDurationText(first.seq, f.edit.stageBPM()));

  f.clickRow(1);
  // With no such row and no free key there is nowhere to put the preset, and the click must not
  // even mark the project as changed.
  f.model().setSelectedRow(40);
  QTest::mouseClick(bar.chips()[0], Qt::LeftButton);
  EXPECT_EQ(f.edit.tracks()[1].actions, tracks[1].actions) << "every key in use and no row: nothing written";
  EXPECT_FALSE(f.edit.dirty());

  f.clickRow(0);
  QTest::mouseClick(bar.chips()[0], Qt::LeftButton);
  const EditTrack& a = f.edit.tracks()[0];
  EXPECT_EQ(a.actions.at("session.beat"), first.seq) << "no sequences: the first catalogue key";
  EXPECT_TRUE(a.triggers.empty()) << "no definition is made";
  EXPECT_TRUE(f.edit.dirty());
  // The object has a single key by now, so row 5 selects none, and the preset goes to the next
  // free catalogue key after session.beat.
  f.model().setSelectedRow(5);
  QTest::mouseClick(bar.chips()[1], Qt::LeftButton);
  EXPECT_EQ(f.edit.tracks()[0].actions.at("session.time"), second.seq) << "a row beyond the keys";
  // Row 0 is session.beat, so here the click replaces a sequence instead of adding one.
  f.model().setSelectedRow(0);
  QTest::mouseClick(bar.chips()[1], Qt::LeftButton);
  EXPECT_EQ(f.edit.tracks()[0].actions.at("session.beat"), second.seq) << "the selected row's steps replaced";

  f.key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(f.model().presetsVersion(), 1);
  EXPECT_EQ(bar.chips().size(), f.presets.presets().size());
  EXPECT_TRUE(bar.emptyLabel()->isHidden());

  // Declared before the fixture whose tab uses it, so it is destroyed after that tab.
  TALVENPresetLibrary none(QStringLiteral(":/react/none.json"));
  TabFixture g;
  g.object("a");
  g.show(&none);
  EXPECT_TRUE(g.view->presetsBar()->chips().empty());
  EXPECT_FALSE(g.view->presetsBar()->emptyLabel()->isHidden());
  EXPECT_EQ(g.view->presetsBar()->emptyLabel()->text(), text("react_no_presets"));
}

TEST(ReactTab, TheRehearsalRowFollowsThePlayerAndItsLevelUnmutes) {
  TabFixture f;
  f.addRehearsed("a");
  f.show();
  EXPECT_FALSE(f.view->showsRehearsal());
  EXPECT_FALSE(f.view->playbackOffLabel()->isHidden());
  f.start("a");
  f.frame(2.5);
  ReactRehearsalRow& row = *f.view->rehearsalRow();
  EXPECT_TRUE(f.view->showsRehearsal());
  EXPECT_TRUE(f.view->playbackOffLabel()->isHidden());
  EXPECT_EQ(row.positionText(), QStringLiteral("00:02.500"));
  EXPECT_EQ(row.lengthText(), QStringLiteral("00:10.000"));
  EXPECT_DOUBLE_EQ(row.progress(), 0.25);
  // At 2.5 s of 10 s the progress was 0.25. With the player's rate at 0 no length can be worked
  // out, so length and progress both show zero.
  f.player.rate = 0;
  f.frame();
  EXPECT_EQ(row.lengthText(), QStringLiteral("00:00.000"));
  EXPECT_EQ(row.progress(), 0);

  QTest::mouseClick(row.muteButton(), Qt::LeftButton);
  EXPECT_TRUE(f.audition.muted());
  EXPECT_EQ(row.muteSymbol(), QStringLiteral("speaker.slash.fill"));
  // End moves the slider to its maximum. Moving the level also lifts the mute, so the new level is
  // heard at once.
  QTest::keyClick(row.levelSlider(), Qt::Key_End);
  EXPECT_FALSE(f.audition.muted());
  EXPECT_EQ(f.audition.level(), 1.0f);
  EXPECT_EQ(row.muteSymbol(), QStringLiteral("speaker.wave.2.fill"));
}

TEST(ReactScreens, TheTabWithBadgesARehearsalAHeldPadAndPresetsEmptyAndDisabled) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    {
      // The block ends this fixture before the empty one is built, so its rehearsal and held pad
      // cannot show in the last picture.
      TabFixture f(language);  // its presets' names in this language too
      f.addRehearsed("a", {{step("move", 2)}, {step("gain", 1)}});
      f.track_("a").name = "Kick";
      f.track_("a").react.resize(2);
      // These two give different badges: b has one sequence and no rules, 1; c has three sequences
      // and a rule, 3 + 1 = 4. b is switched off for the second picture.
      f.object("b", {"sensor.shake"}, 0, false);
      f.object("c", {"session.beat", "env.noise", "bio.hr"}, 1);
      f.show();
      f.start("a");
      f.frame(3.2);
      // A held pad stays lit while the picture is taken; a flash would depend on the moment.
      f.key(Qt::Key_2);
      testenv::saveScreen(*f.view, QStringLiteral("react-tab") + QString::fromLatin1(suffix));
      f.clickRow(1);
      testenv::saveScreen(*f.view, QStringLiteral("react-tab-disabled") + QString::fromLatin1(suffix));
    }
    TabFixture f(language);
    f.show();
    testenv::saveScreen(*f.view, QStringLiteral("react-tab-empty") + QString::fromLatin1(suffix));
  }
}

}  // namespace react_tab_test
