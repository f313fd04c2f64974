/*
 * Decides which rows a track's block has and sums their heights. The list from automationLaneNames
 * sets both the number and the order of lane rows, so a lane added there also makes expanded
 * blocks taller.
 */
#include "timeline/lanes/track_block_layout.h"

#include "project/edit_track.h"
#include "timeline/panel/timeline_geometry.h"

namespace timeline {

std::vector<std::string> automationLaneNames(const EditTrack& track) {
  if (track.type == "spatial_object") return {"x", "y", "z", "vol"};
  return {"vol"};
}

TrackBlockRows trackBlockRows(const EditTrack& track, double laneH, bool expanded) {
  TrackBlockRows rows{.mainRowH = trackRowHeight(laneH), .lanes = {}, .laneH = laneH};
  // Left empty while collapsed, which makes height() the main row alone.
  if (expanded) rows.lanes = automationLaneNames(track);
  return rows;
}

double trackBlocksHeight(const EditTracks& tracks, double laneH, const std::set<std::string>& expanded) {
  double height = 0;
  for (const EditTrack& track : tracks) height += trackBlockRows(track, laneH, expanded.contains(track.id)).height();
  return height;
}

}  // namespace timeline
