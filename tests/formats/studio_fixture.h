#pragma once
// A project and the motion driver over one context, as the studio runs them:
// both see the same live paths, and the positions the driver sends to the
// engine are recorded tick by tick. Tracks move by pattern, path or LFO routes
// from the helpers below. Header only.
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/motion_driver.h"
#include "project/recording_context.h"
#include "project/recording_views.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace studio_test {

// A spatial object of 12 s whose motion is on, at a place of its own.
inline EditTrack movingTrack(const std::string& id) {
  EditTrack t;
  t.id = id;
  t.name = id;
  t.type = "spatial_object";
  t.filename = id + ".wav";
  t.volume = 1;
  t.duration = 12;
  t.patternOn = true;
  t.x = 0.5f, t.y = 0.25f, t.z = -1;
  return t;
}

// An object on the Circle pattern, 2.5 units out (beyond the speakers).
inline EditTrack circleTrack() {
  EditTrack circle = movingTrack("circle");
  circle.motionBy = "pattern";
  circle.patternID = "circle";
  circle.patternParams.radius = 2.5f;
  return circle;
}

// An object that follows the studio's live path of its id, "path".
inline EditTrack pathTrack() {
  EditTrack path = movingTrack("path");
  path.motionBy = "path";
  return path;
}

// A closed path around the listener, 1 unit up, beyond the speakers.
inline TALVENPath aroundTheListener() {
  TALVENPath route;
  for (const auto& [x, z] : {std::pair{-3.0f, 3.0f}, {3.0f, 3.0f}, {0.0f, -4.0f}}) {
    TALVENPathNode node;
    node.x = x, node.y = 1, node.z = z;
    route.nodes.push_back(node);
  }
  route.loop = true;
  return route;
}

struct Studio {
  ContextRecorder recorder;
  bool motionOn = true, editMode = true;
  int64_t sceneObjects = 4;
  std::atomic<double> vizRate{30.0};
  std::atomic<bool> freeze{false};
  std::vector<std::string> extraKeys;
  std::map<std::string, TALVENPosition> sent;  // the engine's last position per track
  EditProjectContext context = makeContext();
  RecordingViews views;
  EditProject project{context};
  TALVENMotionDriver driver{context, views, views};

  EditProjectContext makeContext() {
    EditProjectContext c = recorder.context();
    c.player.motionEnabled = &motionOn;
    c.player.editModeActive = &editMode;
    c.player.sceneObjectCount = &sceneObjects;
    c.player.visualisationRateHz = &vizRate;
    c.player.mainFreezeOn = &freeze;
    c.player.playerSceneObjects = &extraKeys;
    c.engine.setPosition.fill([this](const std::string& id, float x, float y, float z) { sent[id] = {x, y, z}; });
    c.mixer.level.fill([](const std::string&) { return 0.0f; });
    return c;
  }

  // The driver's positions of every track at ticks of tick_s from 0 through end_s.
  std::map<std::string, std::vector<TALVENPosition>> drive(double tick_s, double end_s) {
    std::map<std::string, std::vector<TALVENPosition>> positions;
    for (int64_t k = 0; static_cast<double>(k) * tick_s <= end_s + 1e-9; ++k) {
      sent.clear();
      driver.driveMotion(project.tracks(), views, static_cast<double>(k) * tick_s, project.stageBPM(), 48000);
      for (const auto& [id, at] : sent) positions[id].push_back(at);
    }
    return positions;
  }
};

}  // namespace studio_test
