#pragma once
// The sources a track's own motion can follow, as the track sheet and the
// inspector offer them, and the change of source both make. Main thread only.
#include <QString>
#include <string>
#include <vector>

class EditProject;
class TALVENLivePaths;

struct MotionSourceSegment {
  QString text;
  QString tag;
};

// "pattern", "automation", "path" and "none" with their texts, in this order.
std::vector<MotionSourceSegment> motionSourceSegments();

// Sets the track's motion source. Any source but "path" drops the track's live
// path (one change of the store), so a live path lives only while the track
// follows it.
void setMotionSource(EditProject& edit, TALVENLivePaths& livePaths, const std::string& trackId,
                     const std::string& source);
