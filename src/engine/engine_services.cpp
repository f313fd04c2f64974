// The program's own services of the shared engine.
#include "engine/engine.h"
#include "engine/speaker_rig.h"

_TALVENEngine::Services _TALVENEngine::programServices() {
  Services s;
  s.outputChannels = [] { return uint32_t{2}; };
  s.routeBeds = [] { SpeakerRig::shared().routeBeds(); };
  return s;
}
