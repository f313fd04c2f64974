// Point-by-point edits of a track's automation lanes, the lanes' on flags, the
// position keyframe and the automation modes.
#include "project/edit_project.h"
#include "project/lanes.h"
#include "project/path.h"

#include <algorithm>
#include <cmath>

namespace {

// The lanes a written point may land in: the Doppler lane is edited point by point only.
bool takesWrittenPoints(const std::string& laneName) {
  return laneName == "x" || laneName == "y" || laneName == "z" || laneName == "vol";
}

bool isLaneName(const std::string& laneName) { return takesWrittenPoints(laneName) || laneName == "doppler"; }

// A lane holding a time or value that is not finite could neither be sorted
// nor saved, so such a point is never written.
bool isWritable(double time, float value) { return std::isfinite(time) && std::isfinite(value); }

}  // namespace

void EditProject::setLanePoint(const std::string& trackId, const std::string& laneName, double time, float value) {
  // The name must be checked before the edit, because the lambda dereferences the lane pointer
  // without a null test.
  if (!takesWrittenPoints(laneName) || !isWritable(time, value)) return;
  // Writes at 1.26 s and 1.34 s both round to 1.3 s, so the second replaces the value of the first
  // instead of adding a point.
  if (editTrack(trackId, [&](EditTrack& t) { upsertLanePoint(*t.editableLane(laneName), laneGridTime(time), value); }))
    markDirtyAndPush();
}

void EditProject::setLanePoints(const std::string& trackId, std::span<const TALVENPathSample> samples) {
  std::vector<LanePointWrite> xs, ys, zs;
  for (const TALVENPathSample& sample : samples) {
    const auto write = [&](std::vector<LanePointWrite>& writes, float value) {
      // Each axis is filtered on its own, so a sample whose y is not finite still writes x and z.
      // Rounding here also gives upsertLanePoints the 0.1 s spacing it requires between distinct
      // times.
      if (isWritable(sample.time, value)) writes.push_back({laneGridTime(sample.time), value});
    };
    write(xs, sample.position.x);
    write(ys, sample.position.y);
    write(zs, sample.position.z);
  }
  // With nothing to write, the track is left alone and the project is not marked dirty.
  if (xs.empty() && ys.empty() && zs.empty()) return;
  if (editTrack(trackId, [&](EditTrack& t) {
        // The lists are moved out, so this lambda can do its work only once.
        upsertLanePoints(t.laneX, std::move(xs));
        upsertLanePoints(t.laneY, std::move(ys));
        upsertLanePoints(t.laneZ, std::move(zs));
      }))
    markDirtyAndPush();
}

void EditProject::addLanePoint(const std::string& trackId, const std::string& laneName, double time, float value) {
  if (!isLaneName(laneName) || !isWritable(time, value)) return;
  if (editTrack(trackId, [&](EditTrack& t) {
        Lane& lane = *t.editableLane(laneName);
        // Unlike setLanePoint, this neither rounds the time nor merges with a near point: adding
        // at 1.26 s beside a point at 1.25 s keeps both. A negative time becomes 0.
        lane.push_back(Breakpoint{.time = std::max(time, 0.0), .value = value});
        // The new point was appended last, so the stable sort leaves it behind points that share
        // its time.
        std::ranges::stable_sort(lane, {}, &Breakpoint::time);
      }))
    markDirtyAndPush();
}

void EditProject::moveLanePoint(const std::string& trackId, const std::string& laneName, const std::string& pointId,
                                double time, float value) {
  if (editTrack(trackId, [&](EditTrack& t) {
        Lane* lane = t.editableLane(laneName);
        if (!lane || !isWritable(time, value)) return;
        const auto point = std::ranges::find(*lane, pointId, &Breakpoint::id);
        if (point == lane->end()) return;
        point->time = std::max(time, 0.0);
        point->value = value;
        // The sort may carry the moved point past its neighbours, after which the iterator can
        // refer to a different point and must not be used.
        std::ranges::stable_sort(*lane, {}, &Breakpoint::time);
      }))
    markDirtyAndPush();
}

void EditProject::deleteLanePoint(const std::string& trackId, const std::string& laneName,
                                  const std::string& pointId) {
  if (editTrack(trackId, [&](EditTrack& t) {
        if (Lane* lane = t.editableLane(laneName)) removeLanePoint(*lane, pointId);
      }))
    markDirtyAndPush();
}

void EditProject::toggleTrackLaneOn(const std::string& trackId, const std::string& laneName) {
  if (editTrack(trackId, [&](EditTrack& t) {
        bool& on = laneName == "x" ? t.laneXOn : laneName == "y" ? t.laneYOn : laneName == "z" ? t.laneZOn : t.laneVolOn;
        on = !on;
      }))
    markDirtyAndPush();
}

void EditProject::clearTrackPositionLanes(const std::string& trackId) {
  // Only the points go; the lanes' on flags and the volume and Doppler lanes stay as they are.
  if (editTrack(trackId, [](EditTrack& t) {
        t.laneX.clear();
        t.laneY.clear();
        t.laneZ.clear();
      }))
    markDirtyAndPush();
}

void EditProject::keyframeTrackPosition(const std::string& trackId) {
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index || tracks_[*index].type != "spatial_object") return;
  const EditTrack& t = tracks_[*index];
  // The three values are copied before the first write, so that y and z do not depend on what
  // editing the track does to the object behind the reference.
  const float x = t.x, y = t.y, z = t.z;
  setLanePoint(trackId, "x", markerTime_, x);
  setLanePoint(trackId, "y", markerTime_, y);
  setLanePoint(trackId, "z", markerTime_, z);
}

void EditProject::setTrackAutomationMode(const std::string& trackId, std::string mode) {
  if (editTrack(trackId, [&](EditTrack& t) { t.automationMode = std::move(mode); }))
    syncTrackLiveFlag(*trackIndex(trackId));
}

void EditProject::setAllAutomationModes(const std::string& mode) {
  // This loop writes the tracks directly rather than through editTrack, so the thread check and
  // the signal are made here.
  checkThread();
  for (size_t i = 0; i < tracks_.size(); ++i) {
    tracks_[i].automationMode = mode;
    syncTrackLiveFlag(i);
  }
  // Announced once, after the loop, so that a listener finds the new mode on every track.
  Q_EMIT tracksChanged();
  markDirtyAndPush();
}
