#pragma once
// The filter editor's response graph: the summed response of a channel's bands
// from 20 Hz to 20 kHz on a log axis (left to right) and −48 … +24 dB (bottom to
// top), over a grid at 100 Hz, 1 kHz and 10 kHz and the 0 dB line. Main thread.
#include "mixing/rig_fx_bands.h"

#include <QPointF>
#include <QWidget>
#include <vector>

class RigFXGraph : public QWidget {
  Q_OBJECT
 public:
  static constexpr int height_pt = 150;
  static constexpr int curvePoints = 240;

  explicit RigFXGraph(QWidget* parent = nullptr);

  void setBands(const RigFXBands& bands);

  // Where a frequency and a level sit in a graph of width w and height h.
  static double xOf(double freq_hz, double w);
  static double yOf(double level_db, double h);

  // The response at its 240 points (frequency, dB) and the curve as drawn now.
  const std::vector<TALVENResponsePoint>& response() const { return response_; }
  std::vector<QPointF> curve() const;
  // "glow" while any band is not "off", else white at 20 %.
  QColor curveColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RigFXBands bands_;
  std::vector<TALVENResponsePoint> response_;
};
