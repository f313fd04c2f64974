#pragma once
// One input of the offline loudness scan, and the scan itself as a slot: the
// analysis routines fill it at start-up; the core's loudness cache and the
// playback engine build the inputs.
#include "core/slots.h"

#include <functional>
#include <string>
#include <vector>

struct TALVENScanTrack {
  std::string url;  // absolute file path
  double offset = 0, trimStart = 0, trimEnd = 0, fadeIn = 0, fadeOut = 0;  // seconds
  std::string fadeInCurve = "linear", fadeOutCurve = "linear";
  float gain = 1.0f, spatialWeight = 1.0f;
};

// Mixes the tracks at the sample rate and measures their integrated loudness
// (BS.1770); returns at once and calls progress (0..1) and completion (LUFS,
// -70 when nothing passes the gates) on the main thread.
using TALVENScanProgress = std::function<void(double fraction)>;
using TALVENScanCompletion = std::function<void(float lufs)>;
inline TALVENSlot<void(std::vector<TALVENScanTrack> tracks, TALVENScanProgress progress,
                       TALVENScanCompletion completion, double sampleRate)>
    scanProjectLoudness;

// The scan inputs of the audio files the playback engine has loaded (one per
// track, with that track's offset, trims, fades and volume); answered by the engine.
inline TALVENSlot<std::vector<TALVENScanTrack>()> engineLoadedScanTracks;
