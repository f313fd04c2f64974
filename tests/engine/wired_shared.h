#pragma once
// The shared speaker rig and engine wired as the program wires them at start-up
// (their hooks filled, the rig loaded once), for tests that use the shared objects.
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"

namespace enginetest {

inline SpeakerRig& wiredSharedRig() {
  static SpeakerRig& rig = []() -> SpeakerRig& {
    SpeakerRig& shared = SpeakerRig::shared();
    wireSpeakerRig(shared);
    shared.load();
    return shared;
  }();
  return rig;
}

// Fills the engine's hooks and services again on every call: a test may have
// emptied one.
inline _TALVENEngine& wiredSharedEngine() {
  _TALVENEngine& engine = _TALVENEngine::shared();
  wireEngineServices(engine, TALVENOutputEngine::shared(), TALVENMixerTransport::shared(), wiredSharedRig());
  wireEngine(engine.weak_from_this(), TALVENVoiceMixer::shared());
  return engine;
}

}  // namespace enginetest
