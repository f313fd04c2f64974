#include "timeline/clips/clip_wave_cache.h"

#include "project/edit_track.h"

const timeline::Waveform& ClipWaveCache::waveform(const EditTrack& track, double pxPerSec, double rowH) {
  const Key key{track.peaks.data(), track.peaks.size(), track.duration, track.trimStart, track.trimEnd, pxPerSec, rowH};
  if (key_ != key) {
    wave_ = timeline::columnReduced(
        timeline::waveform(track.peaks, track.duration, track.trimStart, track.trimEnd, pxPerSec, rowH));
    key_ = key;
  }
  return wave_;
}
