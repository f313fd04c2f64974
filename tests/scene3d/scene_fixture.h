#pragma once
// Shared by the scene tests: the process-wide values the scenes read, put back
// to their start values around each test, and track rows to build from.
#include "app/studio_track.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"

#include <string>
#include <vector>

class SceneGlobals {
 public:
  // The settings load first: loading them later (object colours read them)
  // would put their mirrors over the values set here.
  SceneGlobals() {
    TALVENPrefs::shared();
    reset();
  }
  ~SceneGlobals() { reset(); }
  SceneGlobals(const SceneGlobals&) = delete;
  SceneGlobals& operator=(const SceneGlobals&) = delete;

 private:
  static void reset() {
    labelLimitCount = 256;
    labelSelectedOn = true;
    ballScaleMain = 1.0f;
    sceneObjectCount = 0;
    trackSpreads.clear();
  }
};

// `count` rows of `type`, numbered from 1, with ids "trk_1" … .
inline std::vector<StudioTrack> trackRows(int count, const std::string& type = "spatial_object") {
  std::vector<StudioTrack> rows;
  for (int i = 1; i <= count; ++i) {
    StudioTrack row;
    row.id = "trk_" + std::to_string(i);
    row.number = i;
    row.type = type;
    rows.push_back(row);
  }
  return rows;
}
