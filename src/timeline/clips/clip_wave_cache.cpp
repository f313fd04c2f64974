/*
 * Rebuilds the reduced waveform when its key differs from the last one, and otherwise hands back
 * the stored result.
 */
#include "timeline/clips/clip_wave_cache.h"

#include "project/edit_track.h"

#include <cmath>

const timeline::Waveform& ClipWaveCache::waveform(const EditTrack& track, double pxPerSec, double rowH,
                                                  double clipLeft) {
  // Only the fraction of clipLeft counts: 10.25 and 37.25 both give 0.25, so scrolling by whole
  // pixels reuses the waveform.
  const Key key{track.peaks.data(), track.peaks.size(), track.duration, track.trimStart, track.trimEnd,
                pxPerSec,           rowH,           clipLeft - std::floor(clipLeft)};
  if (key_ != key) {
    wave_ = timeline::columnReduced(
        timeline::waveform(track.peaks, track.duration, track.trimStart, track.trimEnd, pxPerSec, rowH), clipLeft);
    key_ = key;
  }
  // The reference is to the member, so the next call with another key changes what it shows.
  return wave_;
}
