#pragma once
// Inverse-distance panning of a source over the speakers of a rig: one gain per
// speaker in list order, normalised to unit power. A spread source is panned as
// two points either side of it whose gain sets are merged at equal power. Shared
// by the playback engine's matrix, the voice mixer, the fold-downs and the
// offline render scan. Positions are scene units (x right, y up, z front); all
// arithmetic is 32-bit float. Plain functions; any thread.
#include "core/keyframe.h"
#include "core/package_types.h"

#include <atomic>
#include <span>
#include <vector>

// The speaker named "C" gets no object signal. Writer: none yet (main thread).
// Readers: any thread that pans.
inline std::atomic<bool> skipCentreSpeaker{true};

// Half-width of a spread pair per unit of spread, relative to the source's
// horizontal distance (at least 0.3 units).
inline constexpr float spreadWidthFactor = 0.5f;

// One gain per speaker for a source at (x, y, z) with focus exponent p:
// 1 / max(d, 0.1)^p, nothing for LFE speakers (and "C" while skipCentreSpeaker),
// height speakers (y > 0.5) fading out as the source drops from y −0.4 to −0.5;
// then unit power, or all zero when nothing is left.
std::vector<float> speakerDistanceGains(std::span<const TALVENRigSpeaker> speakers, float x, float y,
                                        float z, float focus);
// The same gains into `gains` (one per speaker), with the centre rule given
// instead of read from skipCentreSpeaker: for renders that took their settings
// once at their start. Allocates nothing.
void speakerDistanceGains(std::span<const TALVENRigSpeaker> speakers, float x, float y, float z, float focus,
                          bool skipCentre, std::span<float> gains) noexcept;

struct TALVENSpreadPair {
  TALVENPosition left, right;
};

// The two points of a spread source, perpendicular to its horizontal direction at
// max(e, 0.3)·spread·spreadWidthFactor either side (e = horizontal distance; a
// source above the listener spreads along x).
TALVENSpreadPair spreadPositions(float x, float y, float z, float spread);

// speakerDistanceGains of the point (spread ≤ 0.001), or of the spread pair merged
// as √(a² + b²) per speaker and normalised to unit power.
std::vector<float> rigPanGains(std::span<const TALVENRigSpeaker> speakers, float x, float y, float z,
                               float spread, float focus);
