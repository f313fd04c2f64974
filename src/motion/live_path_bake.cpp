/*
 * Replaces a track's live path by sampled lane points. The length check comes before the sampling,
 * and a refused path leaves project and store untouched.
 */
#include "motion/live_path_bake.h"

#include "project/edit_project.h"
#include "project/live_paths.h"

#include <algorithm>
#include <cmath>

bool samplingFits(double duration_s, double rate_hz) {
  // Rates below 1 Hz count as 1 Hz. At 10 Hz, 120 s make 1,200 points and 100,000 s just reach the
  // limit.
  const double points = duration_s * std::max(rate_hz, 1.0);
  return std::isfinite(points) && points <= kMostSampledPoints;  // a duration that is no number never fits
}

bool isTooLongToBake(const TALVENPath& path, double bpm) {
  return !samplingFits(TALVENPath::duration(path.loop, path.nodes, bpm), kBakeRate_hz);
}

void bakeLivePath(EditProject& edit, TALVENLivePaths& livePaths, const std::string& trackId, double startOffset) {
  const auto live = livePaths.map().find(trackId);
  if (live == livePaths.map().end()) return;
  const double bpm = edit.stageBPM();
  if (isTooLongToBake(live->second, bpm)) return;
  const std::vector<TALVENPathSample> samples =
      TALVENPath::sample(live->second.loop, live->second.nodes, bpm, startOffset);
  // The samples are held by value, and live is not read after removePath().
  edit.setLanePoints(trackId, samples);
  livePaths.removePath(trackId);
  edit.setTrackMotionBy(trackId, "automation");
}
