#pragma once
// The ruler over the lanes: ticks and time labels, the markers as named flags,
// the loop handles while the loop is on, and the marker-time and playhead
// triangles. A click or drag on it moves the marker time, a double click also
// seeks there; a flag click goes to its marker, a double click edits it and its
// menu goes to, edits or deletes it; a handle drag moves a loop end. It keeps
// no state but the gesture under way and repaints when what it reads changes;
// the playhead triangle moves only on setPlayheadTime. Main thread only.
#include <QWidget>
#include <functional>
#include <optional>

class TimelinePanelModel;
struct EditMarker;

// The loop ends the handles move, each clamped and handed on by the toolbar.
struct TimelineRulerLoopSetters {
  std::function<void(double)> start, end;
};

class TimelineRuler : public QWidget {
  Q_OBJECT
 public:
  TimelineRuler(TimelinePanelModel& model, TimelineRulerLoopSetters loopSetters, QWidget* parent = nullptr);

  // The playhead's time; only the triangle's old and new places repaint.
  void setPlayheadTime(double t);

  // Where things are, in the ruler's coordinates.
  QRectF flagRect(size_t markerIndex) const;
  QRectF loopHandleRect(bool end) const;

  void goToMarker(const EditMarker& marker);
  void editMarker(const EditMarker& marker);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class Target { background, flag, loopStart, loopEnd };
  struct Press {
    Target target = Target::background;
    size_t marker = 0;
    double x = 0;
    bool dragging = false;
    bool afterDoubleClick = false;
  };
  Press hit(QPointF point) const;
  std::optional<size_t> flagAt(QPointF point) const;
  QRectF triangleRect(double t, double size) const;
  void moveMarkerTimeTo(double x);

  TimelinePanelModel& model_;
  TimelineRulerLoopSetters loopSetters_;
  double playheadTime_ = 0;
  std::optional<Press> press_;
};
