/*
 * Takes the hits in the order given and climbs from each through its parents; the first matching
 * name ends the search.
 */
#include "scene3d/track_pick.h"

namespace scene3d {

std::optional<TrackPick> pickTrack(const std::vector<Hit>& hits) {
  for (const Hit& hit : hits) {
    if (hit.node->name() == "halo") continue;
    for (Node* n = hit.node.get(); n; n = n->parent())
      if (n->name().starts_with("trk_")) return TrackPick{n->name(), n->shared_from_this()};
  }
  return std::nullopt;
}

}  // namespace scene3d
