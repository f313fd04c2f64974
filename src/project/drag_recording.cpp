// Drags of objects in the 3D view and their recording into the position lanes.
// A recording runs idle → recording (first drag step of a track in a recording
// mode) → held (released in a mode other than "touch") → idle (ended). The
// recording state lives in the project and is never saved.
#include "project/edit_project.h"
#include "project/lanes.h"

#include <algorithm>

namespace {

// Transport time between two recorded samples: with the lanes' 0.1 s grid this
// keeps one point per tenth of a second.
constexpr double recordStep_s = 0.09;

}  // namespace

void EditProject::writeRecordedSample(const std::string& trackId, double after, double upTo, float x, float y,
                                      float z) {
  // The new sample stands for the whole span since the last one: what an
  // earlier pass recorded there goes. The span is taken on the grid the
  // points land on, so that the last sample's own point, rounded up past its
  // time, stays.
  const double from = laneGridTime(after), to = laneGridTime(upTo);
  if (!editTrack(trackId, [&](EditTrack& t) {
        for (Lane* lane : {&t.laneX, &t.laneY, &t.laneZ})
          std::erase_if(*lane, [&](const Breakpoint& p) { return p.time > from && p.time <= to; });
      }))
    return;
  setLanePoint(trackId, "x", upTo, x);
  setLanePoint(trackId, "y", upTo, y);
  setLanePoint(trackId, "z", upTo, z);
}

void EditProject::dragTrackLive(const std::string& trackId, double t, float x, float y, float z) {
  checkThread();
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index) return;
  std::map<std::string, bool>& held = *context_.player.trackMotionHeld;
  const std::string mode = tracks_[*index].automationMode;
  if (mode == "off") {
    held[trackId] = true;
    setTrackPosition(trackId, x, y, z);
  } else if (mode == "read") {
    held[trackId] = true;
  } else {
    // A drag of another track starts its own recording; the old one's last sample is not written.
    if (recID_ != trackId) {
      recID_ = trackId;
      recLast_ = {t, x, y, z};
      held[trackId] = true;
    }
    if (t - recLast_.t >= recordStep_s) {
      writeRecordedSample(trackId, std::min(t, recLast_.t), std::max(t, recLast_.t), x, y, z);
      recLast_ = {t, x, y, z};
    }
  }
  // Heard and seen at the dragged place at once, whatever the mode.
  context_.engine.setPosition(trackId, x, y, z);
}

void EditProject::endTrackDrag(const std::string& trackId) {
  checkThread();
  const std::optional<size_t> index = trackIndex(trackId);
  if (recID_ == trackId) {
    if (!index) return;
    if (tracks_[*index].automationMode == "touch") {
      endDragRecording();
    } else {
      recHold_ = true;
      *context_.player.dragRecording = true;
    }
    return;
  }
  if (!index || tracks_[*index].automationMode != "off") context_.player.trackMotionHeld->erase(trackId);
}

void EditProject::recordHoldTick(double t) {
  checkThread();
  if (!recHold_ || !recID_ || !(t > recLast_.t)) return;
  // A deleted track's recording keeps time without writing.
  writeRecordedSample(*recID_, recLast_.t, t, recLast_.x, recLast_.y, recLast_.z);
  recLast_.t = t;
}

void EditProject::endDragRecording() {
  checkThread();
  if (recID_) {
    const std::string trackId = *recID_;
    context_.player.trackMotionHeld->erase(trackId);
    setTrackPosition(trackId, recLast_.x, recLast_.y, recLast_.z);
  }
  recID_.reset();
  recHold_ = false;
  *context_.player.dragRecording = false;
  markDirtyAndPush();
}
