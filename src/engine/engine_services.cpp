// The program's own services of the shared engine: the object mixer's output
// engine and transport, and the speaker rig.
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"

_TALVENEngine::Services _TALVENEngine::programServices() {
  Services s;
  s.outputChannels = [] { return TALVENOutputEngine::shared().output().outputChannels(); };
  s.startMixerOutput = [] { return TALVENOutputEngine::shared().startEngine(); };
  s.playMixer = [] { TALVENMixerTransport::shared().play(); };
  s.stopMixer = [] { TALVENMixerTransport::shared().stop(); };
  s.seekMixer = [](int64_t frame) { TALVENMixerTransport::shared().seek(frame); };
  s.routeBeds = [] { SpeakerRig::shared().routeBeds(); };
  return s;
}
