#include "engine/engine.h"

#include "core/player_state.h"
#include "core/rig_state.h"
#include "core/scan_track.h"
#include "engine/player_interface.h"
#include "engine/player_status.h"
#include "mixer/voice_mixer.h"

#include <mutex>

void talvenSetEngineState(TALVENState state) {
  if (engineState.load(std::memory_order_relaxed) == state) return;
  engineState.store(state, std::memory_order_relaxed);
  onStateChange(state);
}

_TALVENEngine::_TALVENEngine(TALVENVoiceMixer& mixer, Services s) : services(std::move(s)), mixer_(mixer) {}

std::shared_ptr<_TALVENEngine> _TALVENEngine::make(TALVENVoiceMixer& mixer, Services services) {
  std::shared_ptr<_TALVENEngine> engine(new _TALVENEngine(mixer, std::move(services)));
  spatialAvailable = true;
  return engine;
}

_TALVENEngine& _TALVENEngine::shared() {
  static std::shared_ptr<_TALVENEngine> instance;
  static std::once_flag once;
  std::call_once(once, [] { instance = make(TALVENVoiceMixer::shared(), {}); });
  return *instance;
}

