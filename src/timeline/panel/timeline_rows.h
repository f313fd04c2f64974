#pragma once
// The plain parts the timeline panel is built of: lines and corner cells, the
// clipped viewports of the ruler and of the bottom strip whose content moves
// with the lanes, the header column and the lane content. Until clips, lanes
// and headers draw themselves each track has one row: its name in the header
// column and an empty row in the lanes. Rows outside the exposed area are not
// painted. Main thread only.
#include <QWidget>
#include <functional>

class TimelinePanelModel;

// A bar filled with a theme role ("line") or white at an opacity (a corner cell).
class TimelineFill : public QWidget {
  Q_OBJECT
 public:
  // role empty: white at whiteOpacity.
  TimelineFill(QString role, double whiteOpacity, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString role_;
  double whiteOpacity_;
};

// A viewport showing a part of a wider content: the content is the time axis
// (x = t × pxPerSec) and moves by the panel's horizontal offset, clipped here.
// The ruler draws into content(); the bottom strip adds its playhead there.
class TimelineStripViewport : public QWidget {
  Q_OBJECT
 public:
  explicit TimelineStripViewport(QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  // The content's width and the offset it is moved by.
  void place(double contentWidth, double hOffset);

 private:
  QWidget* content_;
};

// One row per track of the project, rowHeight high, in list order.
class TimelineTrackRows : public QWidget {
  Q_OBJECT
 public:
  // names: the header column's rows carry the track names; otherwise empty lane rows.
  TimelineTrackRows(TimelinePanelModel& model, bool names, QWidget* parent = nullptr);
  // Sum of the rows' heights.
  double rowsHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TimelinePanelModel& model_;
  bool names_;
};
