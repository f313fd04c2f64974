#pragma once
// What the ruler marks, repeated across the lanes: a line per marker, the
// marker-time line, the playhead line and the loop band (drawn whether the
// loop is on or not, fainter when off). It lies over the whole lane content,
// takes no clicks (a clip under the loop band stays selectable and
// draggable) and stays above rows added to the content later. The playhead
// line is a moved child, so the clock repaints nothing else.
// Main thread only.
#include <QWidget>

class TimelinePanelModel;

class TimelineLaneOverlay : public QWidget {
  Q_OBJECT
 public:
  // Covers content (the lanes' time axis) and follows its size.
  TimelineLaneOverlay(TimelinePanelModel& model, QWidget* content);

  void setPlayheadTime(double t);
  QWidget* playheadLine() const { return playhead_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TimelinePanelModel& model_;
  QWidget* playhead_;
};
