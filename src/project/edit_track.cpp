#include "project/edit_track.h"

#include "project/lanes.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <initializer_list>

namespace {

const Lane noPoints;

// Where a lane's merge stands: its next point and its end.
struct LaneHead {
  const Breakpoint* at;
  const Breakpoint* end;
};

}  // namespace

const Lane& EditTrack::lane(std::string_view laneName) const {
  if (laneName == "x") return laneX;
  if (laneName == "y") return laneY;
  if (laneName == "z") return laneZ;
  if (laneName == "vol") return laneVol;
  if (laneName == "doppler") return laneDoppler;
  return noPoints;
}

Lane* EditTrack::editableLane(std::string_view laneName) {
  const Lane& named = lane(laneName);
  return &named == &noPoints ? nullptr : const_cast<Lane*>(&named);
}

std::vector<EditKeyframe> EditTrack::keyframes() const {
  std::vector<EditKeyframe> result;
  result.reserve(std::max({laneX.size(), laneY.size(), laneZ.size(), laneVol.size(), laneDoppler.size()}));
  forEachKeyframe([&](const EditKeyframe& k) { result.push_back(k); });
  return result;
}

size_t EditTrack::forEachKeyframe(const std::function<void(const EditKeyframe&)>& visit) const {
  // A switched-off lane, and the position lanes of a track that does not move
  // by automation, count as empty.
  const bool byAutomation = patternOn && motionBy == "automation";
  const Lane& xs = byAutomation && laneXOn ? laneX : noPoints;
  const Lane& ys = byAutomation && laneYOn ? laneY : noPoints;
  const Lane& zs = byAutomation && laneZOn ? laneZ : noPoints;
  const Lane& volumes = laneVolOn ? laneVol : noPoints;
  const Lane& pitches = dopplerMode == "free" ? laneDoppler : noPoints;

  // The lanes are merged by time (each is sorted already): every distinct
  // time, in ascending order, makes one keyframe.
  std::array<LaneHead, 5> heads;
  size_t open = 0;
  for (const Lane* lane : {&xs, &ys, &zs, &volumes, &pitches})
    if (!lane->empty()) heads[open++] = {lane->data(), lane->data() + lane->size()};

  const bool spatialObject = type == "spatial_object";
  LaneCursor xAt(xs, x), yAt(ys, y), zAt(zs, z), volumeAt(volumes, volume), pitchAt(pitches, 0);
  EditKeyframe k;
  size_t count = 0;
  while (open > 0) {
    double t = heads[0].at->time;
    for (size_t h = 1; h < open; ++h) t = std::min(t, heads[h].at->time);
    // Every lane moves past the points at this time; a lane that ends leaves the merge.
    for (size_t h = 0; h < open;) {
      LaneHead& head = heads[h];
      while (head.at != head.end && head.at->time == t) ++head.at;
      assert((head.at == head.end || head.at->time > t) && "lanes are sorted by time");
      if (head.at == head.end)
        head = heads[--open];
      else
        ++h;
    }
    k.time = t;
    // An empty position lane contributes the track's static coordinate.
    if (spatialObject) k.position = TALVENPosition{xAt.valueAt(t), yAt.valueAt(t), zAt.valueAt(t)};
    if (!volumes.empty()) k.volume = volumeAt.valueAt(t);
    if (!pitches.empty()) k.pitchShift = pitchAt.valueAt(t);
    visit(k);
    ++count;
  }
  return count;
}
