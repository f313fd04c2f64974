#pragma once
// A clip row's waveform, reduced to pixel columns once and kept while the
// track's peaks, its trims, the zoom, the row height and where the clip starts
// within a pixel stay as they were. Main thread only.
#include "timeline/clips/clip_rules.h"

#include <optional>

struct EditTrack;

class ClipWaveCache {
 public:
  const timeline::Waveform& waveform(const EditTrack& track, double pxPerSec, double rowH, double clipLeft);
  // The track changed in a way the values above may not show (peaks refilled in place).
  void clear() { key_.reset(); }

 private:
  struct Key {
    const float* peaks;
    size_t peakCount;
    double duration, trimStart, trimEnd, pxPerSec, rowH, columnShift;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> key_;
  timeline::Waveform wave_;
};
