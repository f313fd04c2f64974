#pragma once
// Empties the player state's per-track tables, so that a test starts without
// the tracks an earlier test of the same process left behind. Fixtures set the
// scalar values they depend on themselves. Header only.
#include "core/player_state.h"

namespace testenv {

inline void clearPlayerTracks() {
  trackNames.clear();
  trackTypes.clear();
  trackPositions.clear();
  trackVolumes.clear();
  trackBPMs.clear();
  trackPitches.clear();
  mutedTracks.clear();
  soloTracks.clear();
  trackReverbs.clear();
  trackSpreads.clear();
  trackDistances.clear();
  trackFocus.clear();
  trackDopplerModes.clear();
  trackDopplerIntensities.clear();
  trackDopplerLastPositions.clear();
  trackClipStarts.clear();
  trackClipTrims.clear();
  trackFades.clear();
  trackMotionHeld.clear();
  trackColors.clear();
  ballMutedTracks.clear();
  ballSoloTracks.clear();
  bedMap.clear();
}

}  // namespace testenv
