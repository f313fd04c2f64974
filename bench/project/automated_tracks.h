#pragma once
// The benchmarks' project: spatial objects moving by automation, each with x, y,
// z and volume lanes whose points lie at the same times, 0.1 s apart. Header only.
#include "project/edit_project.h"

#include <cmath>
#include <string>

inline EditTracks automatedTracks(int trackCount, int keyframeCount) {
  EditTracks tracks(static_cast<size_t>(trackCount));
  for (int i = 0; i < trackCount; ++i) {
    EditTrack& t = tracks[static_cast<size_t>(i)];
    t.name = "Track " + std::to_string(i);
    t.filename = "track_" + std::to_string(i) + ".wav";
    t.type = "spatial_object";
    t.patternOn = true;
    t.motionBy = "automation";
    for (int k = 0; k < keyframeCount; ++k) {
      const double time = 0.1 * k;
      const float phase = 0.01f * static_cast<float>(k + i);
      t.laneX.push_back(Breakpoint{.time = time, .value = std::sin(phase)});
      t.laneY.push_back(Breakpoint{.time = time, .value = 0.5f * std::cos(phase)});
      t.laneZ.push_back(Breakpoint{.time = time, .value = std::cos(phase)});
      t.laneVol.push_back(Breakpoint{.time = time, .value = 0.5f + 0.25f * std::sin(3 * phase)});
    }
  }
  return tracks;
}
