#pragma once
// Baking a track's live path into its position lanes from the inspector: the
// path's samples (every 0.1 s from the clip start) go into the x, y and z
// lanes in one change, the live path is dropped and the track moves by
// automation from then on. Main thread only.
#include "project/path.h"

#include <string>

class EditProject;
class TALVENLivePaths;

// The most samples a bake writes per lane; a longer path is not baked.
inline constexpr double maxBakedSamples = 1e6;

// Whether sampling the path every 0.1 s at the tempo would give more than
// maxBakedSamples points (or never end).
bool isTooLongToBake(const TALVENPath& path, double bpm);

// Bakes the track's live path at the project's stage tempo with the clip
// start as the time offset, removes it from the store and sets the track's
// motion source to "automation". Nothing for a track without a live path or
// with one too long to bake. A path of fewer than 2 nodes or no duration
// writes no points but is still removed.
void bakeLivePath(EditProject& edit, TALVENLivePaths& livePaths, const std::string& trackId, double startOffset);
