// SpeakerRig: publishing the rig to the renderers, the binaural decision and the
// bed routing.
#include "engine/speaker_rig.h"

#include "core/log.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig_values.h"

void SpeakerRig::apply() {
  rigOutputMode = outputMode_.toStdString();
  updateBinaural();
  TALVEN_RIG_SPEAKERS = speakers_;
  rigFocus.store(focus_, std::memory_order_relaxed);
  dimLevelDB.store(dimDB_, std::memory_order_relaxed);
  rigCutX.store(cutX_, std::memory_order_relaxed);
  rigCutY.store(cutY_, std::memory_order_relaxed);
  rigCutZ.store(cutZ_, std::memory_order_relaxed);
  routeBeds();
}

void SpeakerRig::updateBinaural() {}

void SpeakerRig::routeBeds() {}
