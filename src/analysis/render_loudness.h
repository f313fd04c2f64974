#pragma once
// Loudness of a package as it would be rendered: its tracks mixed offline into
// 9.1.6, 7.1.4, stereo, binaural and mono and each mix measured for integrated
// loudness, sample peak, true peak and loudness range; and the level match of the
// binaural mix to the speaker mix. Runs synchronously on a job's worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/loudness_dictionary.h"
#include "core/spatial.h"

// Channel weights of the speaker mixes (index order of the 9.1.6 and 7.1.4 rigs).
inline const std::vector<float> weights916{1, 1, 1, 0, 1.41f, 1.41f, 1.41f, 1.41f, 1, 1, 1, 1, 1, 1, 1, 1};
inline const std::vector<float> weights714{1, 1, 1, 0, 1.41f, 1.41f, 1.41f, 1.41f, 1, 1, 1, 1};

class TALVENBinaural;

// What the render measurement takes from the package's keyframe interpolation,
// which lives in a folder built after this one, and from the job; the export job
// fills it. The speaker rigs are the built-in 9.1.6 and 7.1.4 rigs and the
// binaural renderer is the engine's own: the user's active rig plays no part.
struct TALVENRenderLoudnessServices {
  // A package track's linear volume and position at a time, from its keyframes.
  std::function<float(const TALVENTrack&, const std::vector<TALVENKeyframe>&, double t_s)> volumeAt;
  std::function<TALVENPosition(const TALVENTrack&, const std::vector<TALVENKeyframe>&, double t_s)> positionAt;
  // The per-track panning focus entries (trackFocus), copied on the main thread
  // before the job starts; an entry of 0 or less, or none, means globalFocus.
  std::map<std::string, float> trackFocus;
  // The job's cancel flag, read at each progress report; none: never cancelled.
  const std::atomic<bool>* cancelRequested = nullptr;
};

// Mix name ("7.1.4", "9.1.6", "binaural", "monosum", "stereo") → its measurement.
// Empty for a duration under one frame, a package without a readable track, or a
// cancelled job. `progress` (0…1) is called on the calling thread every 2 %.
std::map<std::string, TALVENLoudnessSet> measureRenderLoudness(
    const std::string& packageFolder, const TALVENSpatial& spatial, const std::function<void(double)>& progress,
    double duration_s, const TALVENRenderLoudnessServices& services);

// The linear gain that brings the binaural rendering of noise on the speakers to the
// speakers' weighted energy; 1 without positions or when nothing can be measured.
float calibrateBinaural(const std::vector<TALVENPosition>& positions, const std::vector<float>& weights,
                        double sampleRate);

// Renders n frames of the speaker channels to left and right (when there is at least
// one channel and one frame).
void renderBinauralBus(TALVENBinaural& binaural, const std::vector<const float*>& channels, int64_t n, float* left,
                       float* right);
