#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/edit_project.h"
#include "project/motion_react.h"
#include "react/react_receiver.h"
#include "react/reaction_evaluation.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "studio/wiring.h"


void wireMotionReact(TALVENMotionReactHooks& hooks) {
  hooks.reactValuesSnapshot.fill([](bool playing, TALVENReactSnapshot& into) { reactValuesSnapshot(playing, into); });
  hooks.advanceFades.fill([](double ms) { TALVENSceneState::shared().advanceFades(ms); });
  hooks.evaluateTriggers.fill(evaluateTriggers);
  hooks.applyRemoteGain.fill(applyRemoteGain);
  hooks.applyRemoteSpread.fill(applyRemoteSpread);
  hooks.resetReactRuntime.fill(resetReactRuntime);
}

void wireReactRuntime(TALVENVoiceMixer& mixer) {
  // The transport's stop and the studio model leaving "playing" end every reaction.
  resetReactRuntimeHook.fill(resetReactRuntime);
  TALVENReactReceiver::shared().restartObject.fill(
      [&mixer](const std::string& key, double fadeIn_ms) { mixer.restartAtPlayhead(key, fadeIn_ms); });
}

void wireReactReceiver(EditProject& edit) { TALVENReactReceiver::shared().wire(edit); }
