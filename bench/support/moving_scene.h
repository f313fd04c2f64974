#pragma once
// The settings every render benchmark measures under: the create tab, a room
// with distance loss, Doppler and propagation delay on, and a looping player, so
// moving voices take the whole render path.
#include "core/player_state.h"
#include "mixer/physics_settings.h"
#include "mixer/transport_values.h"

namespace benchsupport {

inline void useMovingSceneSettings() {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = true;
  physicsDelayOn = true;
  distanceRolloff = 1.0f;
  playerLoopOn = true;
}

}  // namespace benchsupport
