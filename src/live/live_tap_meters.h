#pragma once
// The meter row of the live capture window: "livetap_level", then "L" and "R"
// with their bars (118 × 8, an "accent" fill over "surface2", linear in
// amplitude and full at 1.0; objects "barL", "barR"), the left level's readout
// ("levelReadout"), and "Peak" with the peak's readout ("peakReadout"). It
// shows the model's smoothed levels after every tick. Main thread only.
#include <QWidget>

#include <array>

class LiveTapModel;
class QLabel;

// "%.1f dB" of 20 · log10(level), or "−∞ dB" at or below 0.00001 (C locale).
QString meterReadout(float level);
// The fill of a bar `width` wide: width × min(level, 1), nothing for a negative level.
double meterFill(float level, double width);

class LiveTapMeters : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barWidth = 118;
  static constexpr int barHeight = 8;

  explicit LiveTapMeters(const LiveTapModel& model, QWidget* parent = nullptr);
  // Shows the model's levels now.
  void refresh();

 private:
  const LiveTapModel& model_;
  std::array<QWidget*, 2> bars_{};
  QLabel* level_ = nullptr;
  QLabel* peak_ = nullptr;
};
