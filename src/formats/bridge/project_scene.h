#pragma once
// The editing project as a neutral scene, the one form every exporter reads:
// each enabled track becomes one element (a "bed" track a one-speaker bed, a
// "stage" track a front bed, any other an object moving along its automation)
// pointing at its audio in the project's "tracks" folder with its clip timing,
// fades and volume. Reads the project only; on the project's thread (main).
#include "core/neutral_scene.h"

#include <optional>
#include <string>

class EditProject;
struct EditTrack;
struct TALVENPath;

// The scene of the project's enabled tracks, in track order, titled `title`
// ("TALVEN" when empty), 48 kHz, 24 bits, frame rate "24", lasting the
// project's duration (disabled tracks count there). Objects move as the
// studio moves them: with motion switched on, the motion driver's pattern,
// path and LFO positions are baked into their trajectories (reactions, which
// depend on the performance, are not). Applies no master level, mute or solo.
// Logs "Export-Brücke → " and the scene's summary.
TALVENNeutralScene projectToNeutralScene(const EditProject& project, const std::string& title);

// What the motion driver needs to place a track over the timeline.
struct TALVENMotionBake {
  const TALVENPath* path = nullptr;  // the live path the track follows; null: none
  double stageBPM = 120;
  double duration_s = 0;  // the timeline baked, from 0
};

// The track's trajectory. Its positions: with `motion`, for a spatial object
// the driver moves, the driver's positions from time 0 (a stateful pattern
// taking the driver's 30 Hz ticks from the start) through keys that follow
// them within kBakedPositionTolerance; otherwise, while its motion is on and
// driven by automation, its switched-on position lanes; else its static place.
// Its gains (offsets to the track volume, whose lane the studio interpolates in
// linear gain): keys at the volume lane's points and between them, so that a
// gain interpolated in dB follows the lane within kBakedGainTolerance_dB down
// to −60 dB. One key at 0 when nothing moves. Never empty.
std::vector<TALVENNeutralKey> neutralTrajectory(const EditTrack& track,
                                                const std::optional<TALVENMotionBake>& motion = std::nullopt);
