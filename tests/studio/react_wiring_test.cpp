// The reactive runtime in the program's wiring: the transport's stop and the
// studio model leaving "playing" each end every reaction once, the program's
// motion driver runs the reactions of the objects it moves, and a change of
// the main tab ends a rehearsal; the reaction editor's pick of a move step's
// target goes through the program's space monitor.
#include "app/headless_scene.h"
#include "app/window_registry.h"
#include "app/studio_model.h"
#include "app/tab_handover.h"
#include "app/theme_manager.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_views.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "react/action_runtime.h"
#include "motion/move_target.h"
#include "react/react_audition.h"
#include "react/react_condition_editor.h"
#include "react/react_step_row.h"
#include "react/react_trigger_lists.h"
#include "react/react_receiver.h"
#include "react/react_services.h"
#include "react/react_pad.h"
#include "react/react_tab_view.h"
#include "react/reactor_space.h"
#include "react/reaction_evaluation.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/side_pane_views.h"
#include "react/trigger_bus.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"
#include "core/scripted_dialogs.h"
#include "program_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <QSlider>
#include <QToolButton>

namespace react_wiring_test {

namespace {

size_t resets(const LogCapture& log) { return log.startingWith("🔄 Reaktions-Laufzeit zurueckgesetzt").size(); }

std::optional<float> onBus(const std::string& key) {
  const TALVENReactSnapshot& values = TALVENTriggerBus::shared().snapshot();
  const auto it = values.find(key);
  return it == values.end() ? std::nullopt : std::optional(it->second);
}

// The create tab's side pane in mode "reactor" as the program builds it, over
// a project whose objects listen to an impulse and a value key; the panel's
// pulse ends on a stepped clock.
class ReactorPane {
 public:
  ReactorPane() {
    wireReactorPads();
    EditTrack kick;
    kick.id = "a";
    kick.name = "Kick";
    kick.type = "spatial_object";
    kick.reactive = true;
    kick.actions["session.beat"] = {};
    kick.actions["sensor.tilt"] = {};
    edit.setTracks({kick});
    TALVENTriggerBus::shared().removeAll();
    view.resize(1200, 800);
    view.show();
    view.state().setTab(TALVENMainTab::create);
    QTest::mouseClick(view.sidePane().modeButton(QStringLiteral("reactor")), Qt::LeftButton);
    space = view.sidePane().panelWidget()->findChild<TALVENReactorSpace*>();
    if (!space) return;
    space->runLater = [this](double delay_ms, std::function<void()> work) {
      pending.emplace_back(now_ms + delay_ms, std::move(work));
    };
  }
  ~ReactorPane() {
    sidePaneViews.reactor = nullptr;
    TALVENTriggerBus::shared().removeAll();
    currentTab = TALVENMainTab::welcome;
  }
  void advance(double ms) {
    now_ms += ms;
    std::ranges::stable_sort(pending, {}, &std::pair<double, std::function<void()>>::first);
    while (!pending.empty() && pending.front().first <= now_ms + 1e-9) {
      auto work = std::move(pending.front().second);
      pending.erase(pending.begin());
      work();
    }
  }
  void click(const std::string& key) { QTest::mouseClick(space->pad(key), Qt::LeftButton); }
  bool lit(const std::string& key) { return space->pad(key)->record().active; }

  EditProject edit{makeDetachedEditContext()};
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  StudioContentView view{edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub)};
  TALVENReactorSpace* space = nullptr;
  double now_ms = 0;
  std::vector<std::pair<double, std::function<void()>>> pending;
};

}  // namespace

TEST(ReactWiring, ATransportStopAndAPauseOfTheStudioModelEachResetOnce) {
  wireReactRuntime(TALVENVoiceMixer::shared());
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  const std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  QCoreApplication::sendPostedEvents();  // what earlier work left queued is not this test's
  const LogCapture log;
  TALVENMixerTransport::shared().stop();
  EXPECT_EQ(resets(log), 1u);
  for (const TALVENState state : {TALVENState::paused, TALVENState::playing}) {
    log.clear();
    onStateChange(state);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(resets(log), state == TALVENState::playing ? 0u : 1u);
  }
}

TEST(ReactWiring, TheProgramsMotionDriverRunsTheReactionsOfItsObjects) {
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  const std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  EditTrack track;
  track.id = "a";
  track.name = "Kick";
  track.type = "spatial_object";
  track.patternOn = true;
  track.reactive = true;
  ActionStep wait;
  wait.cmd = "wait";
  wait.time = 1000;
  track.actions["session.loop"] = {{wait}};
  const std::vector<EditTrack> tracks{track};
  model->editTracksProvider = [&tracks] { return std::span<const EditTrack>(tracks); };
  currentTab = TALVENMainTab::create;
  const LogCapture log;
  model->publishPosition(0.5, 0.1);
  EXPECT_EQ(log.startingWith("⚡ Trigger "), std::vector<std::string>{"⚡ Trigger session.loop feuert auf Kick"});
  EXPECT_TRUE(isSequenceRunning("a"));
  // A reset of the motion state (a project open or new) ends it.
  model->resetMotionState();
  EXPECT_FALSE(isSequenceRunning("a"));
  EXPECT_EQ(resets(log), 1u);
  currentTab = TALVENMainTab::welcome;
}

TEST(ReactWiring, AMainTabChangeEndsTheRehearsalAndAStepsAudioStartRestartsItsPlayer) {
  wireReactAudition(SpaceMonitorHub::shared());
  EditProject edit(makeDetachedEditContext());
  EditTrack track;
  track.id = "a";
  track.name = "Kick";
  track.type = "spatial_object";
  track.filename = "kick.wav";
  QFile file(edit.projectDir() + QStringLiteral("/tracks/kick.wav"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  edit.setTracks({track});
  TALVENReactAudition& audition = reactServices().audition;
  audition.start(edit.tracks()[0], edit.projectDir(), edit);
  ASSERT_TRUE(audition.isActive("a"));
  {
    const LogCapture log;
    reactReceiver().onAudioStart({{"id", "a"}, {"dur", "0"}});
    EXPECT_EQ(log.startingWith("▶️ Audio ab 0 (Proben): a").size(), 1u);
  }
  tabHandover(TALVENMainTab::create, TALVENMainTab::play);
  EXPECT_FALSE(audition.running());
  EXPECT_TRUE(audition.activeID().empty());
  currentTab = TALVENMainTab::create;
}

TEST(ReactWiring, TheCreateTabInModeReactShowsTheReactionEditor) {
  wireReactTab();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
  view.state().setTab(TALVENMainTab::create);
  view.state().setMode(StudioContentState::Mode::react);
  auto* tab = qobject_cast<ReactTabView*>(view.content());
  ASSERT_TRUE(tab);
  EXPECT_TRUE(tab->showsNoObjects());
  view.state().setMode(StudioContentState::Mode::edit);
  EXPECT_NE(view.content(), tab);
  studioTabViews.react = nullptr;
  currentTab = TALVENMainTab::welcome;
}

// Ctrl+N belongs to the reaction editor while it holds the focus (a new
// trigger) and is the menu's New Project everywhere else.
TEST(ReactWiring, CtrlNAddsATriggerInTheReactionEditorAndStartsANewProjectElsewhere) {
  RunningStudio program;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  EditTrack track;
  track.id = "a";
  track.name = "Kick";
  track.type = "spatial_object";
  track.reactive = true;
  program.edit().setTracks({track});
  auto* view = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  view->state().setTab(TALVENMainTab::create);
  view->state().setMode(StudioContentState::Mode::react);
  auto* tab = qobject_cast<ReactTabView*>(view->content());
  ASSERT_TRUE(tab);
  QWidget& main = program.mainWindow();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  ASSERT_TRUE(tab->isAncestorOf(QApplication::focusWidget()));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(program.edit().tracks()[0].actions.contains("session.beat"));
  EXPECT_TRUE(script.alertsShown.empty()) << "no new project asked for";
  EXPECT_FALSE(program.app().windows().window(QStringLiteral("editProfile")));

  view->state().setMode(StudioContentState::Mode::edit);
  script.alertAnswers = {2};  // the changed project stays: cancel
  QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(script.alertsShown[0].message, talvenLocalized(QStringLiteral("new_confirm_title")));
  EXPECT_EQ(program.edit().tracks().size(), 1u);
  setTalvenDialogs(nullptr);
}

// In the program, a move step's set-in-space opens the space monitor through
// the program's windows with the handle in its scene, and the accepted
// position lands in the step.
TEST(ReactWiring, ASetInSpaceOfAMoveStepPicksInTheSpaceMonitor) {
  RunningStudio program;
  // The real space monitor draws with OpenGL, which the offscreen platform cannot show.
  program.app().windows().registerContent(QStringLiteral("spaceMonitor"),
                                          [](const TALVENWindowContext&) { return new QWidget; });
  EditTrack track;
  track.id = "a";
  track.name = "Kick";
  track.type = "spatial_object";
  track.reactive = true;
  ActionStep move;
  move.cmd = "move";
  move.mode = "rel";
  move.to = {1, 0, 0};
  track.actions["sensor.shake"] = {{move}};
  program.edit().setTracks({track});
  auto* view = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  view->state().setTab(TALVENMainTab::create);
  view->state().setMode(StudioContentState::Mode::react);
  auto* tab = qobject_cast<ReactTabView*>(view->content());
  ASSERT_TRUE(tab);
  ReactTriggerRow* row = tab->lists()->triggerRow("sensor.shake");
  ASSERT_TRUE(row);
  QTest::mouseClick(row->gearButton(), Qt::LeftButton);
  ASSERT_TRUE(row->conditionEditor());
  // The opened editor is laid out and scrolled to, as before a user's click.
  QApplication::processEvents();
  QToolButton* setInSpace = row->conditionEditor()->stepRows().at(0)->setInSpaceButton();
  for (QWidget* w = setInSpace->parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(setInSpace);
  QTest::mouseClick(setInSpace, Qt::LeftButton);

  TALVENMoveTarget& target = TALVENMoveTarget::shared();
  EXPECT_NE(program.app().windows().window(QStringLiteral("spaceMonitor")), nullptr);
  EXPECT_TRUE(target.active());
  EXPECT_EQ(target.title(), QStringLiteral("sensor.shake · 1.1"));
  ASSERT_TRUE(SpaceMonitorHub::shared().space().moveHandle);
  target.moveTo({0.5f, 1, -1});
  target.accept();
  const ActionStep& picked = program.edit().tracks()[0].actions.at("sensor.shake")[0][0];
  EXPECT_EQ(picked.mode, "abs");
  EXPECT_EQ(picked.to, (TALVENPosition{0.5f, 1, -1}));
  currentTab = TALVENMainTab::welcome;
}

// Two fires within the pulse: the first one's end, 0.35 s after it, takes the
// value off the bus and the light off the pad.
TEST(ReactWiring, TheReactorsSecondFireWithinThePulseEndsWithTheFirst) {
  ReactorPane pane;
  ASSERT_TRUE(pane.space);
  pane.click("session.beat");
  EXPECT_EQ(onBus("session.beat"), 0.9f);
  EXPECT_TRUE(pane.lit("session.beat"));
  pane.advance(200);
  pane.click("session.beat");
  pane.advance(149);
  EXPECT_TRUE(pane.lit("session.beat"));
  pane.advance(1);
  EXPECT_EQ(onBus("session.beat"), std::nullopt);
  EXPECT_FALSE(pane.lit("session.beat"));
  pane.advance(200);  // the second one's end changes nothing more
  EXPECT_EQ(onBus("session.beat"), std::nullopt);
}

TEST(ReactWiring, TheReactorsReleaseAllEmptiesTheBusAndDimsItself) {
  ReactorPane pane;
  ASSERT_TRUE(pane.space);
  QToolButton* releaseAll = pane.space->releaseAllButton();
  EXPECT_FALSE(releaseAll->isEnabled());
  pane.click("sensor.tilt");
  EXPECT_EQ(onBus("sensor.tilt"), 0.9f);
  EXPECT_TRUE(releaseAll->isEnabled());
  EXPECT_EQ(releaseAll->palette().color(QPalette::ButtonText), themeColor(QStringLiteral("warn")));
  QTest::mouseClick(releaseAll, Qt::LeftButton);
  EXPECT_TRUE(TALVENTriggerBus::shared().snapshot().empty());
  EXPECT_FALSE(pane.lit("sensor.tilt"));
  EXPECT_FALSE(releaseAll->isEnabled());
  EXPECT_EQ(releaseAll->palette().color(QPalette::ButtonText), themeColor(QStringLiteral("textDim")));
}

TEST(ReactWiring, SwitchingTheSidePaneAwayReleasesTheHeldValue) {
  ReactorPane pane;
  ASSERT_TRUE(pane.space);
  pane.click("sensor.tilt");
  ASSERT_EQ(onBus("sensor.tilt"), 0.9f);
  QTest::mouseClick(pane.view.sidePane().modeButton(QStringLiteral("inspector2")), Qt::LeftButton);
  EXPECT_NE(pane.view.sidePane().panel(), EditSidePane::Panel::reactor);
  EXPECT_EQ(onBus("sensor.tilt"), std::nullopt);
}

// At amount 0 a fire still puts the key on the bus, at 0, for the pulse.
TEST(ReactWiring, TheReactorFiresAtAmountZero) {
  ReactorPane pane;
  ASSERT_TRUE(pane.space);
  QSlider* amount = pane.space->amountSlider();
  QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(1, amount->height() / 2));
  QTest::keyClick(amount, Qt::Key_Home);
  EXPECT_EQ(pane.space->amount(), 0.0);
  pane.click("session.beat");
  EXPECT_EQ(onBus("session.beat"), 0.0f);
  pane.advance(350);
  EXPECT_EQ(onBus("session.beat"), std::nullopt);
}

}  // namespace react_wiring_test
