#pragma once
// A column of dB marks (meterScaleMarks) to stand beside meters or a fader:
// a short tick line for each mark at its height in the 60 dB window and,
// when labelled, its number facing the neighbour. The column takes the height
// its container offers. Drawn from a picture made when its size changes, so
// a repaint is a copy. Main thread only.
#include <QColor>
#include <QImage>
#include <QWidget>

// On which side of its neighbour a scale column stands.
enum class ScaleSide { left, right };

class MeterScale : public QWidget {
  Q_OBJECT
 public:
  // labelledWidth: the column's width with numbers (26 beside meters, 24 beside a fader); 6 without.
  MeterScale(ScaleSide side, bool showLabels, const QColor& tint, QWidget* parent = nullptr, int labelledWidth = 26);

  QSize sizeHint() const override { return {width(), 120}; }
  // The mark's text: its integer value ("0", "-3", "-60").
  static QString markText(float mark);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();

  ScaleSide side_;
  bool showLabels_;
  QColor tint_;
  QImage picture_;
};
