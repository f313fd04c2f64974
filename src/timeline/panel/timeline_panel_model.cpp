/*
 * Holds the timeline's view state behind setters that compare, store and then signal, so that
 * setting an equal value stays silent and widgets can write back without looping. Snap and loop
 * setters also write the process-wide values first, so a slot that reads those sees the new ones.
 * The dialog openers fill their fields before raising the show flag, because directly connected
 * slots run inside that call. Selection is kept in the project, not here.
 */
#include "timeline/panel/timeline_panel_model.h"

#include "core/number_text.h"
#include "core/player_state.h"
#include "core/user_defaults.h"
#include "mixer/transport.h"
#include "project/edit_project.h"
#include "timeline/clips/clip_rules.h"
#include "timeline/clips/clip_time_text.h"
#include "timeline/panel/timeline_geometry.h"

#include <cmath>

// The process-wide snap and loop values are copied, so a later write to them by other code does
// not reach this model.
TimelinePanelModel::TimelinePanelModel(EditProject& edit, double currentTime, std::function<void(double)> onSeek,
                                       bool show3D, QObject* parent)
    : QObject(parent),
      edit_(edit),
      currentTime_(currentTime),
      onSeek_(std::move(onSeek)),
      show3D_(show3D),
      snapMode_(::snapMode),
      snapGrid_(snapGridStep),
      loop_{timelineLoopOn, timelineLoopStart, timelineLoopEnd} {
  const std::optional<double> stored = userDefaultDouble(QString::fromLatin1(kHeaderWKey));
  headerW_ = stored && std::isfinite(*stored) ? *stored : kHeaderWDefault;
}

// The clamped value is what gets compared: once at a limit, pushing further emits nothing.
void TimelinePanelModel::setPxPerSec(double value) {
  assign(pxPerSec_, timeline::clampPxPerSec(value), &TimelinePanelModel::pxPerSecChanged);
}

void TimelinePanelModel::setLaneH(double value) {
  assign(laneH_, timeline::clampLaneH(value), &TimelinePanelModel::laneHChanged);
}

// The :: is needed because the member snapMode() hides the process-wide variable.
void TimelinePanelModel::setSnapMode(const std::string& mode) {
  ::snapMode = mode;
  assign(snapMode_, mode, &TimelinePanelModel::snapChanged);
}

void TimelinePanelModel::setSnapGrid(double step) {
  snapGridStep = step;
  assign(snapGrid_, step, &TimelinePanelModel::snapChanged);
}

void TimelinePanelModel::setLoop(const timeline::LoopRegion& loop) {
  timelineLoopOn = loop.on;
  timelineLoopStart = loop.start;
  timelineLoopEnd = loop.end;
  assign(loop_, loop, &TimelinePanelModel::loopChanged);
}

// An absent default compares unequal to a width, so even an untouched 220 is written the first
// time; a stored 220 is not written again.
void TimelinePanelModel::storeHeaderW() const {
  const std::optional<double> stored = userDefaultDouble(QString::fromLatin1(kHeaderWKey));
  if (stored != headerW_) setUserDefaultDouble(QString::fromLatin1(kHeaderWKey), headerW_);
}

// The anchor is set first because slots of zoomTargetChanged read it. Repeating a target signals
// again only after it has been cleared.
void TimelinePanelModel::setZoomTarget(std::optional<double> value, QPointF anchor) {
  zoomAnchor_ = anchor;
  assign(zoomTarget_, value, &TimelinePanelModel::zoomTargetChanged);
}

void TimelinePanelModel::addMarker() {
  editMarkerID.reset();
  newMarkerName.clear();
  setShowMarkerSheet(true);
}

// clipFormat is not reset, so the texts use the format chosen last. A volume of 0.5 shows as
// "0.50".
void TimelinePanelModel::openClipDialog(const EditTrack& track) {
  const double fps = edit_.fps();
  const auto duration = [&](double seconds) { return timeline::clipTimeText(false, seconds, clip.clipFormat, fps); };
  clip.clipID = track.id;
  clip.clipName = track.name;
  clip.clipStartText = timeline::clipTimeText(true, track.startOffset, clip.clipFormat, fps);
  clip.clipLenText = duration(timeline::visibleLength(track));
  clip.clipInText = duration(track.trimStart);
  clip.clipGainText = formatC("%.2f", static_cast<double>(track.volume));
  clip.clipLocked = track.locked;
  clip.fadeInText = duration(track.fadeIn);
  clip.fadeOutText = duration(track.fadeOut);
  clip.fadeInCurveSel = track.fadeInCurve;
  clip.fadeOutCurveSel = track.fadeOutCurve;
  setShowClip(true);
}

// Collapsing a track that is not expanded, or expanding one twice, returns without a signal.
void TimelinePanelModel::setExpanded(const std::string& trackId, bool on) {
  if (expanded_.contains(trackId) == on) return;
  if (on)
    expanded_.insert(trackId);
  else
    expanded_.erase(trackId);
  Q_EMIT expandedChanged();
}

void TimelinePanelModel::selectTrack(const std::string& trackId) { edit_.setSelectedID(trackId); }

void TimelinePanelModel::clearSelection() { edit_.setSelectedID(std::nullopt); }
