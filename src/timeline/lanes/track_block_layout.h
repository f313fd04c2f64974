#pragma once
// How tall each track's block is in the timeline's two columns, so the header
// column and the lanes column stay level: the track's main row (its clip row
// on the right, its header row on the left) and, while the track is expanded,
// one automation row per lane (the lane itself on the right, its toggle row on
// the left). Both columns place their rows from these functions only.
// Plain functions, any thread.
#include <set>
#include <string>
#include <vector>

struct EditTrack;
using EditTracks = std::vector<EditTrack>;

namespace timeline {

// The automation lanes a track shows when expanded, in order: "x", "y", "z"
// for spatial objects, then "vol" for every track.
std::vector<std::string> automationLaneNames(const EditTrack& track);

// One track's block: the main row's height (the clip row rule, trackRowHeight)
// and the automation rows under it, each laneH high.
struct TrackBlockRows {
  double mainRowH = 0;
  std::vector<std::string> lanes;  // empty while collapsed
  double laneH = 0;
  double height() const { return mainRowH + static_cast<double>(lanes.size()) * laneH; }
};

TrackBlockRows trackBlockRows(const EditTrack& track, double laneH, bool expanded);
// The blocks of every track stacked in list order.
double trackBlocksHeight(const EditTracks& tracks, double laneH, const std::set<std::string>& expanded);

}  // namespace timeline
