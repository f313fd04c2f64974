#pragma once
// The small picture of one motion pattern in a cell of the pattern grid: the
// curve of one cycle, sampled with fixed picture parameters (radius 1, shape
// 3/2, no transform), seen flat from the side that shows it best, drawn
// faintly whole, its first fifth strongly and a dot at its start, so that a
// cell shows both the shape and the sense of travel. Keeps no state: every
// paint recomputes the points; the stateful patterns run a fresh simulation
// of their own and never touch the tracks' running states. Main thread only.
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class PatternThumb : public QWidget {
  Q_OBJECT
 public:
  // dir: the direction of the track being edited: 1, -1, or 0 for there and back.
  PatternThumb(std::string id, float dir, QWidget* parent = nullptr);

  // The curve fitted into a picture of width × height points: origin at the
  // top left, y downwards, one scale for both directions, 5 points of margin on
  // the two limiting sides. Empty when fewer than two points are sampled.
  static std::vector<QPointF> curvePoints(std::string_view id, float dir, double width, double height);
  // An open path through the points in order; an empty list gives an empty path.
  static QPainterPath polyline(const std::vector<QPointF>& points);

  const std::string& id() const { return id_; }
  float dir() const { return dir_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string id_;
  float dir_;
};
