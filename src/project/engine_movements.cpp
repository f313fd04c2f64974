/*
 * Converts tracks into engine movements, all or nothing. Each track's keyframes are copied while
 * one flag records whether its values are finite and its interpolation is known. The first track
 * that fails ends the call, and the movements built before it are dropped too.
 */
#include "project/engine_movements.h"

#include "core/package_types.h"

#include <algorithm>
#include <cmath>

namespace {

// An absent value passes, since only a number that is present can be non-finite.
bool finite(const std::optional<float>& value) { return !value || std::isfinite(*value); }

bool finite(const EditKeyframe& k) {
  return std::isfinite(k.time) && finite(k.volume) && finite(k.pitchShift) &&
         (!k.position || (std::isfinite(k.position->x) && std::isfinite(k.position->y) && std::isfinite(k.position->z)));
}

}  // namespace

std::optional<std::vector<TALVENMovement>> engineMovements(std::span<const EditTrack> tracks) {
  std::vector<TALVENMovement> result;
  for (const EditTrack& track : tracks) {
    TALVENMovement movement;
    movement.trackId = track.id;
    movement.keyframes.reserve(std::max({track.laneX.size(), track.laneY.size(), track.laneZ.size(),
                                         track.laneVol.size(), track.laneDoppler.size()}));
    // The text names the interpolation on every keyframe, so a track without keyframes names none.
    const std::optional<TALVENInterpolation> interpolation = talvenInterpolationFromRaw(track.interpolation);
    bool readable = true;
    track.forEachKeyframe([&](const EditKeyframe& from) {
      // Once false, the flag stays false; later keyframes are still copied, then discarded with
      // the movement after the walk.
      readable = readable && interpolation && finite(from);
      TALVENKeyframe& to = movement.keyframes.emplace_back();
      to.time = from.time;
      to.position = from.position;
      to.volume = from.volume;
      to.pitchShift = from.pitchShift;
      to.interpolation = interpolation;
    });
    if (!readable) return std::nullopt;
    if (!movement.keyframes.empty()) result.push_back(std::move(movement));
  }
  return result;
}
