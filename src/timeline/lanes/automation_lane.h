#pragma once
// One automation lane of a track (x, y, z or vol): its points as a line over
// time with a handle and a value label each. A click adds a point, a handle
// dragged by a point or more moves its point (which keeps following the
// pointer when it passes a neighbour), a double click on a handle deletes it;
// a single click on a handle does nothing and labels take no clicks. Every
// edit goes straight to the project; the lane reads the points on each
// redraw. The dragged point's id is the panel's dragBP while a drag runs.
// Main thread only.
#include <QWidget>
#include <optional>
#include <string>

class TimelinePanelModel;
struct Breakpoint;

class TimelineAutomationLane : public QWidget {
  Q_OBJECT
 public:
  TimelineAutomationLane(TimelinePanelModel& model, std::string trackId, std::string lane, QWidget* parent = nullptr);

  const std::string& trackId() const { return trackId_; }
  const std::string& lane() const { return lane_; }
  // Where a point's handle and its value label lie; the label's text.
  QRectF handleRect(const Breakpoint& point) const;
  QRectF labelRect(const Breakpoint& point) const;
  QString labelText(const Breakpoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Press {
    std::optional<std::string> point;  // a handle's point, none on the lane itself
    QPointF at;
    bool dragging = false;
    bool doubleClick = false;
  };
  std::optional<std::string> handleAt(QPointF at) const;
  QPointF handleCentre(const Breakpoint& point) const;
  QString timeText(const Breakpoint& point) const;
  QFont labelFont(bool dragged) const;

  TimelinePanelModel& model_;
  std::string trackId_, lane_;
  std::optional<Press> press_;
  bool clickBeganOnHandle_ = false;  // the last press, kept after its release
};
