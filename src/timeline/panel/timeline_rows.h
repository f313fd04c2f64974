#pragma once
// The plain parts the timeline panel is built of: lines and corner cells, the
// clipped viewports of the ruler and of the bottom strip whose content moves
// with the lanes. Main thread only.
#include <QWidget>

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
