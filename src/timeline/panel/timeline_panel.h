#pragma once
// The create workspace's timeline: the toolbar over a geometry area whose rows
// share one time axis. Top to bottom: the ruler row (corner cell, separator,
// ruler viewport), a line, the header column and the lanes side by side (the
// lanes' horizontal scroll bar is the only source of the horizontal offset;
// the header column follows their vertical scroll), and, while the 3D view is
// hidden, a line and the bottom strip with the playhead. It scrolls to zoom
// targets, follows the playhead page by page, zooms with an Alt-held wheel and
// a pinch, and opens the clip dialog on "talvenOpenClipDialog".
// Main thread only.
#include "timeline/clips/clip_settings_sheet.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QPropertyAnimation;
class QScrollArea;
class QTimer;
class TALVENDivider;
class TALVENWheelZoom;

class TLScrollReader;
class TimelineFill;
class TimelineLaneOverlay;
class TimelineRuler;
class TimelineSheets;
class TimelineStripViewport;
class TimelineToolbar;
class TimelineTrackStack;

// What the panel reads of the player and how it hands the loop on; the
// composition root fills both.
struct TimelinePanelServices {
  std::function<bool()> isPlaying;    // the studio plays
  std::function<void()> publishLoop;  // hands the process-wide loop values to the mixer
};

class TimelinePanel : public QWidget {
  Q_OBJECT
 public:
  TimelinePanel(std::unique_ptr<TimelinePanelModel> model, TimelinePanelServices services, QWidget* parent = nullptr);
  ~TimelinePanel() override;

  TimelinePanelModel& model() { return *model_; }
  TimelineToolbar* toolbar() const { return toolbar_; }
  QWidget* geometryArea() const { return geometry_; }
  TimelineStripViewport* rulerViewport() const { return ruler_; }
  // The ruler in the ruler row and its copy in the bottom strip.
  TimelineRuler* ruler() const { return rulers_[0]; }
  TimelineRuler* stripRuler() const { return rulers_[1]; }
  // The marker, marker-time, playhead and loop lines over the lanes.
  TimelineLaneOverlay* laneOverlay() const { return laneOverlay_; }
  TimelineSheets* sheets() const { return sheets_; }
  QWidget* lanesRow() const { return lanesRow_; }
  QScrollArea* headerArea() const { return headerArea_; }
  QScrollArea* lanesArea() const { return lanesArea_; }
  // The lanes column: the time axis from x 0 at t 0, one block per track
  // (its clip row and its automation lanes); the header column beside it.
  TimelineTrackStack* lanes() const { return lanes_; }
  TimelineTrackStack* headers() const { return headers_; }
  TALVENDivider* headerDivider() const { return headerDivider_; }
  // The bottom strip, there only while the 3D view is hidden.
  QWidget* bottomStrip() const { return stripRow_; }
  TimelineStripViewport* stripViewport() const { return strip_; }
  QWidget* playhead() const { return playhead_; }
  // The clip settings dialog while the model's showClip is on.
  ClipSettingsSheet* clipSheet() const { return clipSheet_; }
  // The scroll that follows the playhead or brings a zoom target to the leading edge.
  QPropertyAnimation* scrollAnimation() const { return scrollAnimation_; }

  // The Alt-held wheel: deltas and the pointer in the coordinates of the lanes row.
  void handleWheel(double dx, double dy, double x, double y);
  // A pinch's change of magnification (the factor less 1).
  void pinch(double value);
  // One tick of the follow timer.
  void followTick();
  // Moves the strip's playhead to the scrub or transport time.
  void movePlayhead();

 Q_SIGNALS:
  // The geometry area came on screen: the panel is the one the add-marker command reaches.
  void shown();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeGeometryArea();
  QWidget* makeLanesRow();
  QWidget* makeStripRow();
  void relayout();
  // The track list, the expanded set or the lane height changed: both columns rebuild their blocks.
  void syncTrackBlocks();
  void placeHeaderDivider();
  void scrollToZoomTarget();
  void animateScroll(double x, int durationMs);
  void openClipDialogForSelection();
  void presentClipSheet();

  std::unique_ptr<TimelinePanelModel> model_;
  TimelinePanelServices services_;
  TimelineToolbar* toolbar_ = nullptr;
  QWidget* geometry_ = nullptr;
  QList<TimelineFill*> headerCells_;  // the corner cells, as wide as the header column
  TimelineStripViewport* ruler_ = nullptr;
  std::array<TimelineRuler*, 2> rulers_{};
  TimelineLaneOverlay* laneOverlay_ = nullptr;
  TimelineSheets* sheets_ = nullptr;
  QWidget* lanesRow_ = nullptr;
  QScrollArea* headerArea_ = nullptr;
  QScrollArea* lanesArea_ = nullptr;
  TimelineTrackStack* headers_ = nullptr;
  TimelineTrackStack* lanes_ = nullptr;
  TALVENDivider* headerDivider_ = nullptr;
  QWidget* stripRow_ = nullptr;
  TimelineStripViewport* strip_ = nullptr;
  QWidget* playhead_ = nullptr;
  TLScrollReader* scrollReader_ = nullptr;
  TALVENWheelZoom* wheelZoom_ = nullptr;
  QTimer* followTimer_ = nullptr;
  QTimer* playheadTimer_ = nullptr;
  QPropertyAnimation* scrollAnimation_ = nullptr;
  QPointer<ClipSettingsSheet> clipSheet_;
};
