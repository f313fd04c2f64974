#pragma once
// Baking a track's live path into its position lanes from the inspector: the
// path's samples (every 0.1 s from the clip start) go into the x, y and z
// lanes in one change, the live path is dropped and the track moves by
// automation from then on. Main thread only.
#include "project/path.h"

#include <string>

class EditProject;
class TALVENLivePaths;

// The most points a bake or an export samples; a longer path is refused
// before anything is sampled, so a huge hold or travel cannot exhaust memory.
inline constexpr double kMostSampledPoints = 1e6;
// A bake samples every 0.1 s.
inline constexpr double kBakeRate_hz = 10;

// Whether sampling a path of this duration at this rate (at least 1 Hz) stays
// within kMostSampledPoints.
bool samplingFits(double duration_s, double rate_hz);

// Whether baking the path at the tempo would sample more than
// kMostSampledPoints points per lane (or never end).
bool isTooLongToBake(const TALVENPath& path, double bpm);

// Bakes the track's live path at the project's stage tempo with the clip
// start as the time offset, removes it from the store and sets the track's
// motion source to "automation". Nothing for a track without a live path or
// with one too long to bake. A path of fewer than 2 nodes or no duration
// writes no points but is still removed.
void bakeLivePath(EditProject& edit, TALVENLivePaths& livePaths, const std::string& trackId, double startOffset);
