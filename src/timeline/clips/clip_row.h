#pragma once
// A track's clip row in the timeline's lanes column: the row background and
// its bottom line, with the track's clip on the time axis (body, waveform,
// fades, label and, while selected and unlocked, the trim and fade handles).
// A click selects the clip (the background clears the selection), a right
// click selects it and opens its context menu; a drag moves the clip (written
// once, at the release), a trim handle trims an edge and a fade handle sets a
// fade length (both written at every step). Made for one track id; the track
// is looked up on every paint and gesture, so a row whose track has gone draws
// nothing and changes nothing. Main thread only.
#include "timeline/clips/clip_picture.h"
#include "timeline/clips/clip_wave_cache.h"

#include <QPointF>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <string>

class TimelinePanelModel;
struct EditTrack;

class TimelineClipRow : public QWidget {
  Q_OBJECT
 public:
  TimelineClipRow(TimelinePanelModel& model, std::string trackId, QWidget* parent = nullptr);
  const std::string& trackId() const { return trackId_; }
  // The clip's rectangle in row coordinates (empty when the track has gone).
  QRectF clipRect() const;
  // The open context menu, if any.
  QMenu* menu() const { return menu_; }

  // What a press lands on.
  enum class Part { none, background, body, trimStart, trimEnd, fadeIn, fadeOut };
  Part partAt(QPointF at) const;

  // Draws the row over area (row coordinates) as it looks now; its repaints
  // copy what this drew until something shown changes.
  void paintRow(QPainter& painter, QRect area);
  // How many times the row drew its picture.
  int pictureDraws() const { return picture_.draws(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const EditTrack* track() const;
  ClipPictureKey pictureKey() const;
  void paintClip(QPainter& painter, const EditTrack& track, QRectF clip, QRect area);
  void dragTo(double dx);
  void endDrag();
  void showTimeLabel();
  void openMenu(QPoint globalPos);

  TimelinePanelModel& model_;
  std::string trackId_;
  Part pressed_ = Part::none;
  QPointF pressGlobal_;
  bool dragging_ = false;
  QPointer<QLabel> timeLabel_;  // above the moving clip, in the column
  QPointer<QMenu> menu_;
  ClipWaveCache wave_;
  ClipPicture picture_;
};
