#include "project/edit_track.h"

#include "project/lanes.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

namespace {

const Lane noPoints;

// The distinct times of the lanes' points in ascending order: a merge of the
// lanes, which are sorted already.
std::vector<double> distinctTimes(std::initializer_list<const Lane*> lanes) {
  struct Head {
    const Breakpoint* at;
    const Breakpoint* end;
  };
  std::vector<Head> heads;
  size_t total = 0;
  for (const Lane* lane : lanes) {
    assert(std::ranges::is_sorted(*lane, {}, &Breakpoint::time));
    if (!lane->empty()) heads.push_back({lane->data(), lane->data() + lane->size()});
    total += lane->size();
  }
  std::vector<double> times;
  times.reserve(total);
  while (!heads.empty()) {
    Head* first = &heads.front();
    for (Head& h : heads)
      if (h.at->time < first->at->time) first = &h;
    const double t = first->at->time;
    if (times.empty() || times.back() != t) times.push_back(t);
    if (++first->at == first->end) heads.erase(heads.begin() + (first - heads.data()));
  }
  return times;
}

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
  // A switched-off lane, and the position lanes of a track that does not move
  // by automation, count as empty.
  const bool byAutomation = patternOn && motionBy == "automation";
  const Lane& xs = byAutomation && laneXOn ? laneX : noPoints;
  const Lane& ys = byAutomation && laneYOn ? laneY : noPoints;
  const Lane& zs = byAutomation && laneZOn ? laneZ : noPoints;
  const Lane& volumes = laneVolOn ? laneVol : noPoints;
  const Lane& pitches = dopplerMode == "free" ? laneDoppler : noPoints;

  const std::vector<double> times = distinctTimes({&xs, &ys, &zs, &volumes, &pitches});

  const bool spatialObject = type == "spatial_object";
  LaneCursor xAt(xs, x), yAt(ys, y), zAt(zs, z), volumeAt(volumes, volume), pitchAt(pitches, 0);
  std::vector<EditKeyframe> result(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    EditKeyframe& k = result[i];
    const double t = times[i];
    k.time = t;
    // An empty position lane contributes the track's static coordinate.
    if (spatialObject) k.position = TALVENPosition{xAt.valueAt(t), yAt.valueAt(t), zAt.valueAt(t)};
    if (!volumes.empty()) k.volume = volumeAt.valueAt(t);
    if (!pitches.empty()) k.pitchShift = pitchAt.valueAt(t);
  }
  return result;
}
