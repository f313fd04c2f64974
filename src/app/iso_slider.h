#pragma once
// A continuous slider over a float range that reports every movement and, while
// the user drags, shows its own drag position whatever the caller does with
// the values: the caller stores what onChange receives and gives it back
// through setValue, which the slider shows again once the drag ends. Upright
// (lower bound at the bottom) inside the faders. Main thread only.
#include "app/value_range.h"

#include <QColor>
#include <QWidget>
#include <functional>

class IsoSlider : public QWidget {
  Q_OBJECT
 public:
  IsoSlider(float value, ClosedRange<float> range, const QColor& tint, std::function<void(float)> onChange,
            Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  void setValue(float value);
  void setRange(ClosedRange<float> range);
  void setTint(const QColor& tint);
  // The value the thumb stands at: the drag position while dragging, else the caller's value.
  float shownValue() const { return dragging_ ? local_ : value_; }
  // The thumb's centre for a value, in the slider's coordinates.
  QPointF thumbCentre(float value) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Fraction of the way from the lower bound, 0 for an empty range or a value
  // that is not a number.
  double fractionOf(float value) const;
  float valueAt(QPointF position) const;
  void moveTo(float value);

  float value_;
  ClosedRange<float> range_;
  QColor tint_;
  std::function<void(float)> onChange_;
  Qt::Orientation orientation_;
  bool dragging_ = false;
  float local_ = 0;
};
