// The engine's services in the running program: the object mixer's output
// engine and transport, and the speaker rig, handed over by the root.
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "studio/wiring.h"

void wireEngineServices(_TALVENEngine& engine, TALVENOutputEngine& output, TALVENMixerTransport& transport,
                        SpeakerRig& rig) {
  _TALVENEngine::Services& s = engine.services;
  s.outputChannels = [&output] { return output.output().outputChannels(); };
  s.startMixerOutput = [&output] { return output.startEngine(); };
  s.playMixer = [&transport] { transport.play(); };
  s.stopMixer = [&transport] { transport.stop(); };
  s.seekMixer = [&transport](int64_t frame) { transport.seek(frame); };
  s.routeBeds = [&rig] { rig.routeBeds(); };
}
