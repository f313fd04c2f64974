/*
 * Joins the reactions to the mixer, the edited project, the space monitor and the tabs. One set of
 * services (trigger bus, scene state, audition, presets) and one receiver are built on first use
 * and shared by all the wiring here. Triggers are evaluated through the motion hooks, the receiver
 * restarts objects and restores their earlier state, and the audition rehearses on the monitor's
 * balls.
 */
#include "app/tab_handover.h"
#include "mainwindow/side_pane_views.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/edit_project.h"
#include "project/motion_react.h"
#include "app/studio_model.h"
#include "mainwindow/tab_views.h"
#include "react/action_remote.h"
#include "react/preset_library.h"
#include "react/react_audition.h"
#include "react/react_tab_view.h"
#include "react/react_receiver.h"
#include "react/reaction_evaluation.h"
#include "react/react_services.h"
#include "react/reactor_space.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"


ReactServices& reactServices() {
  // The audition and the presets are built before the services that are given them. Function
  // statics are destroyed in reverse order, so both also outlast the services.
  static TALVENReactAudition audition(TALVENTriggerBus::shared(), TALVENSceneState::shared(),
                                      TALVENActionRemote::shared());
  static TALVENPresetLibrary presets;
  static ReactServices services{TALVENTriggerBus::shared(), TALVENSceneState::shared(), audition, presets};
  return services;
}

// The runtime, the project and the audition wiring all fill this same receiver. A second instance
// would split its slots and saved states.
TALVENReactReceiver& reactReceiver() {
  static TALVENReactReceiver receiver;
  return receiver;
}

void wireMotionReact(TALVENMotionReactHooks& hooks) {
  hooks.reactValuesSnapshot.fill([](bool playing, TALVENReactSnapshot& into) { reactValuesSnapshot(playing, into); });
  // The scene is looked up once, while wiring, which also builds the services if nothing has used
  // them yet. Later calls go straight to it.
  hooks.advanceFades.fill([&scene = reactServices().scene](double ms) { scene.advanceFades(ms); });
  hooks.evaluateTriggers.fill(evaluateTriggers);
  hooks.applyRemoteGain.fill(applyRemoteGain);
  hooks.applyRemoteSpread.fill(applyRemoteSpread);
  hooks.resetReactRuntime.fill(resetReactRuntime);
}

void wireReactRuntime(TALVENVoiceMixer& mixer) {
  // The transport's stop and the studio model leaving "playing" end every reaction.
  resetReactRuntimeHook.fill(resetReactRuntime);
  TALVENReactReceiver& receiver = reactReceiver();
  // The mixer is captured by reference and must outlive the receiver's use of this slot.
  receiver.restartObject.fill(
      [&mixer](const std::string& key, double fadeIn_ms) { mixer.restartAtPlayhead(key, fadeIn_ms); });
  restoreReactPreState.fill([&receiver](const std::string& id) { receiver.restorePreState(id); });
  restoreAllReactPreStates.fill([&receiver] { receiver.restoreAllPreStates(); });
}

void wireReactReceiver(EditProject& edit) { reactReceiver().wire(edit); }

void wireReactAudition(SpaceMonitorHub& hub) {
  TALVENReactAudition& audition = reactServices().audition;
  // The hub is asked for its space at each call, not once while wiring. Highlights go to that
  // space, but moves go through the hub itself.
  audition.highlightAudition.fill([&hub](const std::string& id, float r, float g, float b) {
    hub.space().highlightAudition(id, r, g, b);
  });
  audition.clearAudition.fill([&hub] { hub.space().clearAudition(); });
  audition.moveObject.fill([&hub](const std::string& id, float x, float y, float z) { hub.moveObject(id, x, y, z); });
  // Every change of the main tab ends a rehearsal.
  tabHandoverSteps.stopReactAudition.fill([&audition] { audition.stop(); });
  // A step's audio start of the rehearsed object restarts the stem player, not the mixer.
  reactReceiver().rehearsalAudioStart.fill(
      [&audition](const std::string& id, double dur_ms) { return audition.audioStart(id, dur_ms); });
}

void wireReactTab() {
  studioTabViews.react = [](EditProject& edit, StudioModel& model,
                            std::function<void(const QString& id)> openWindow) -> QWidget* {
    ReactTabModel::Services services;
    // The studio model is held by plain reference here, so it must outlive the tab's view.
    services.isPlaying = [&model] { return model.isPlaying(); };
    services.openWindow = std::move(openWindow);
    // The tab's model is new for each view, but the services are shared, so triggers and presets
    // carry over when the tab is built again.
    return new ReactTabView(std::make_unique<ReactTabModel>(edit, reactServices(), std::move(services)));
  };
}

void wireReactorPads() {
  // The pads get the same trigger bus as the react tab, so a trigger sent from either reaches the
  // same listeners.
  sidePaneViews.reactor = [](EditProject& edit) -> QWidget* { return new TALVENReactorSpace(edit, reactServices().bus); };
}
