#pragma once
// The timeline's toolbar row: title, marker time, the loop region (switch,
// start, end, zoom to it), lane height, snap menu, split at the marker, add
// marker, follow, horizontal zoom and fit. It edits the panel's view state and
// the project; snap and loop changes reach the process-wide values through the
// model, and every loop change is handed to the mixer (publishLoop).
// Main thread only.
#include <QWidget>
#include <functional>
#include <optional>

class IsoTimeField;
class QActionGroup;
class QLabel;
class QSlider;
class QToolButton;
class TimelinePanelModel;

class TimelineToolbar : public QWidget {
  Q_OBJECT
 public:
  TimelineToolbar(TimelinePanelModel& model, std::function<void()> publishLoop, QWidget* parent = nullptr);

  void toggleLoop();
  void commitLoopStart(double t);
  void commitLoopEnd(double t);
  void zoomToLoop();
  void splitSelectedClip();
  void toggleFollow();
  void zoomEditingChanged(bool dragging);
  void keepZoomCentre();
  void fitToProject();

  QToolButton* loopButton() const { return loopButton_; }
  QWidget* loopGroup() const { return loopGroup_; }
  IsoTimeField* loopStartField() const { return loopStart_; }
  IsoTimeField* loopEndField() const { return loopEnd_; }
  QToolButton* zoomToLoopButton() const { return zoomToLoop_; }
  QSlider* laneSlider() const { return laneSlider_; }
  QToolButton* snapButton() const { return snapButton_; }
  QActionGroup* snapModes() const { return snapModes_; }
  QActionGroup* snapGrids() const { return snapGrids_; }
  QToolButton* splitButton() const { return splitButton_; }
  QToolButton* markerButton() const { return markerButton_; }
  QToolButton* followButton() const { return followButton_; }
  QSlider* zoomSlider() const { return zoomSlider_; }
  QToolButton* fitButton() const { return fitButton_; }
  QLabel* markerTimeLabel() const { return markerTime_; }
  // The clock of the marker badge: the playhead's time while the playhead is
  // moving or shown, the marker time (none) otherwise.
  void showRunningTime(std::optional<double> time_s);

 private:
  QWidget* makeMarkerBadge();
  QWidget* makeLoopGroup();
  void makeSnapMenu();
  void restyle();
  void showLoop();
  void showZoom();
  void showMarkerTime();

  TimelinePanelModel& model_;
  std::function<void()> publishLoop_;
  std::optional<double> runningTime_;
  QLabel* title_ = nullptr;
  QLabel* markerSymbol_ = nullptr;
  QLabel* markerTime_ = nullptr;
  QLabel* markerFps_ = nullptr;
  QWidget* loopGroup_ = nullptr;
  QToolButton* loopButton_ = nullptr;
  IsoTimeField* loopStart_ = nullptr;
  QLabel* loopDash_ = nullptr;
  IsoTimeField* loopEnd_ = nullptr;
  QToolButton* zoomToLoop_ = nullptr;
  QLabel* laneIcon_ = nullptr;
  QSlider* laneSlider_ = nullptr;
  QToolButton* snapButton_ = nullptr;
  QActionGroup* snapModes_ = nullptr;
  QActionGroup* snapGrids_ = nullptr;
  QToolButton* splitButton_ = nullptr;
  QToolButton* markerButton_ = nullptr;
  QToolButton* followButton_ = nullptr;
  QLabel* zoomOutIcon_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  QLabel* zoomInIcon_ = nullptr;
  QToolButton* fitButton_ = nullptr;
  QList<QWidget*> dividers_;
};
