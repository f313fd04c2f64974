#pragma once
// Which object a click lands on: the nearest hit that belongs to an object,
// passing through spread halos (a halo is a haze round its ball, so what lies
// behind it stays clickable) and through anything that is not part of an
// object (trail segments, the listener, axes, rings, the room). An object is
// the nearest ancestor-or-self whose name begins with "trk_"; its name is the
// track id. Plain functions, main thread.
#include "scene3d/projection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scene3d {

struct TrackPick {
  std::string trackId;
  std::shared_ptr<Node> root;  // the object's root node
};

// hits nearest first, as hitTest gives them.
std::optional<TrackPick> pickTrack(const std::vector<Hit>& hits);

}  // namespace scene3d
