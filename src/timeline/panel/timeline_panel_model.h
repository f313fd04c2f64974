#pragma once
// The timeline panel's view state: the zoom, lane height, scroll position and
// requests, follow switch, snap and loop settings, the dialogs' fields and the
// drag state the clip and lane gestures keep. A panel makes one with the
// initial values and drops it when it goes, so showing the timeline again
// starts afresh; only the snap and loop settings (process-wide) and the header
// width (a user default) carry over. Widgets bind to it. Main thread only.
#include "timeline/panel/timeline_loop.h"

#include <QObject>
#include <QPointF>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>

class EditProject;
struct EditTrack;

// The clip dialog's fields (the dialog reads and applies them).
struct TimelineClipFields {
  std::string clipID, clipName, clipStartText, clipLenText, clipInText, clipGainText;
  bool clipLocked = false;
  std::string fadeInText, fadeOutText;
  std::string fadeInCurveSel = "linear", fadeOutCurveSel = "linear";
  std::string clipFormat = "time";
};

// What the clip, fade and lane-point gestures remember while a drag runs.
struct TimelineDragState {
  std::optional<std::string> dragClipID, dragTrim, dragFade, dragBP;
  std::array<double, 3> dragTrimBase{0, 0, 0};  // trim start, clip start, visible length
  double dragTrimLen = 0, dragClipStart = 0, dragClipOffset = 0, dragFadeBase = 0;
};

class TimelinePanelModel : public QObject {
  Q_OBJECT
 public:
  // A unit point: the centre (0.5, 0.5) centres a zoom target, any other
  // point puts it at the leading edge.
  static constexpr QPointF kCentre{0.5, 0.5};
  static constexpr QPointF kLeading{0, 0.5};
  static constexpr double kHeaderWDefault = 220;
  static inline const char* const kHeaderWKey = "tlvTLHeaderW";

  // The snap and loop settings start from the process-wide values.
  TimelinePanelModel(EditProject& edit, double currentTime, std::function<void(double)> onSeek, bool show3D,
                     QObject* parent = nullptr);

  EditProject& edit() const { return edit_; }
  double currentTime() const { return currentTime_; }
  void seek(double t) const {
    if (onSeek_) onSeek_(t);
  }
  bool show3D() const { return show3D_; }
  void setShow3D(bool value) { assign(show3D_, value, &TimelinePanelModel::show3DChanged); }

  double pxPerSec() const { return pxPerSec_; }
  void setPxPerSec(double value);  // clamped to the zoom limits
  double laneH() const { return laneH_; }
  void setLaneH(double value);  // clamped to the lane height limits
  bool followPlayhead() const { return followPlayhead_; }
  void setFollowPlayhead(bool value) { assign(followPlayhead_, value, &TimelinePanelModel::followPlayheadChanged); }

  // Each change is written straight through to the process-wide value.
  const std::string& snapMode() const { return snapMode_; }
  void setSnapMode(const std::string& mode);
  double snapGrid() const { return snapGrid_; }
  void setSnapGrid(double step);
  // Each change is written through to the process-wide loop values; the owner
  // of the mixer hands them on (loopWritten).
  const timeline::LoopRegion& loop() const { return loop_; }
  void setLoop(const timeline::LoopRegion& loop);

  double panelWidth() const { return panelWidth_; }
  void setPanelWidth(double value) { assign(panelWidth_, value, &TimelinePanelModel::panelWidthChanged); }
  // Read from the user defaults when the panel is made (220 when absent or
  // not finite); a change is written to them only by storeHeaderW, once the
  // divider's drag ends, so that a drag does not write the file at every move.
  double headerW() const { return headerW_; }
  void setHeaderW(double value) { assign(headerW_, value, &TimelinePanelModel::headerWChanged); }
  void storeHeaderW() const;

  // The negative of the lanes' horizontal scroll position; written only by the scroll reader.
  double hOffset() const { return hOffset_; }
  void setHOffset(double value) { assign(hOffset_, value, &TimelinePanelModel::hOffsetChanged); }
  // One-shot request of a horizontal scroll position, cleared once applied.
  const std::optional<double>& scrollToX() const { return scrollToX_; }
  void setScrollToX(std::optional<double> value) { assign(scrollToX_, value, &TimelinePanelModel::scrollToXChanged); }
  // One-shot request to scroll a time to the zoom anchor, cleared once applied.
  const std::optional<double>& zoomTarget() const { return zoomTarget_; }
  QPointF zoomAnchor() const { return zoomAnchor_; }
  void setZoomTarget(std::optional<double> value, QPointF anchor);
  const std::optional<double>& zoomCenterT() const { return zoomCenterT_; }
  void setZoomCenterT(std::optional<double> value) { zoomCenterT_ = value; }
  int64_t lastFollowAnchor() const { return lastFollowAnchor_; }
  void setLastFollowAnchor(int64_t value) { lastFollowAnchor_ = value; }

  bool showClip() const { return showClip_; }
  void setShowClip(bool value) { assign(showClip_, value, &TimelinePanelModel::showClipChanged); }
  bool showColor() const { return showColor_; }
  void setShowColor(bool value) { assign(showColor_, value, &TimelinePanelModel::showColorChanged); }
  bool showMarkerSheet() const { return showMarkerSheet_; }
  void setShowMarkerSheet(bool value) { assign(showMarkerSheet_, value, &TimelinePanelModel::showMarkerSheetChanged); }
  // Opens the marker dialog for a new marker.
  void addMarker();
  // The project's selection, announced through the selection slot.
  void selectTrack(const std::string& trackId);
  void clearSelection();
  // Fills the clip dialog from the track and opens it.
  void openClipDialog(const EditTrack& track);

  // Tracks whose automation lanes show; both columns follow expandedChanged.
  const std::set<std::string>& expanded() const { return expanded_; }
  void setExpanded(const std::string& trackId, bool on);
  TimelineClipFields clip;
  TimelineDragState drag;
  std::string colorID;  // track of the colour dialog
  std::string newMarkerName;
  std::optional<std::string> editMarkerID;  // none: a new marker
  double editMarkerTime = 0;

 Q_SIGNALS:
  void show3DChanged();
  void pxPerSecChanged();
  void laneHChanged();
  void followPlayheadChanged();
  void snapChanged();
  void loopChanged();
  void panelWidthChanged();
  void headerWChanged();
  void hOffsetChanged();
  void scrollToXChanged();
  void zoomTargetChanged();
  void showClipChanged();
  void showColorChanged();
  void showMarkerSheetChanged();
  void expandedChanged();

 private:
  template <typename T>
  void assign(T& field, const T& value, void (TimelinePanelModel::*changed)()) {
    if (field == value) return;
    field = value;
    Q_EMIT(this->*changed)();
  }

  EditProject& edit_;
  double currentTime_;
  std::function<void(double)> onSeek_;
  bool show3D_;
  double pxPerSec_ = 20;
  bool followPlayhead_ = false;
  std::string snapMode_;
  double snapGrid_;
  double panelWidth_ = 800;
  double headerW_ = kHeaderWDefault;
  std::optional<double> zoomTarget_;
  QPointF zoomAnchor_ = kLeading;
  std::optional<double> zoomCenterT_;
  int64_t lastFollowAnchor_ = -1;
  double hOffset_ = 0;
  std::optional<double> scrollToX_;
  double laneH_ = 44;
  timeline::LoopRegion loop_;
  std::set<std::string> expanded_;
  bool showClip_ = false, showColor_ = false, showMarkerSheet_ = false;
};
