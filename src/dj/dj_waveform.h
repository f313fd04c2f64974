#pragma once
// A deck's waveform: one bar per point column sampled from the peaks (long
// lists thinned by a whole step, so a redraw costs the width, not the list),
// the hot cue marks and the playhead, which stays in the middle when zoomed.
// A passive view: it takes no input. Main thread only.
#include <QColor>
#include <QSizeF>
#include <QWidget>

#include <span>
#include <vector>

class QPainter;

class DJWaveform final : public QWidget {
  Q_OBJECT
 public:
  struct Values {
    std::vector<float> peaks;  // 0 … 1, 1 fills the height
    double pos = 0;            // seconds
    double dur = 0;            // seconds
    std::vector<double> cues;  // seconds; 0 is an empty cue
  };

  DJWaveform(const QColor& tint, bool zoom, QWidget* parent = nullptr);

  void setValues(Values values);
  void setTint(const QColor& tint);

  // Everything the view shows, over (0, 0, size).
  void draw(QPainter& painter, QSizeF size) const;
  // The bars of peaks over a width × height canvas in the tint: at most one
  // fill per whole point of width.
  static void drawPeaks(QPainter& painter, std::span<const float> peaks, double width, double height,
                        const QColor& tint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor tint_;
  bool zoom_;
  Values values_;
};
