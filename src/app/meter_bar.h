#pragma once
// An upright level meter: a capsule filled from the bottom with a green-to-red
// gradient over a 60 dB window, an optional peak line, and a clip latch that a
// level at or above the threshold lights for 1.5 s after the latest such
// level, or until a click. The caller hands in level and peak (linear
// amplitudes); the meter is `width` pixels wide and as high as its container
// offers. Its layers are drawn when its size changes, so painting only copies
// pixels and allocates nothing. Main thread only.
#include <QImage>
#include <QWidget>
#include <functional>

class MeterBar : public QWidget {
  Q_OBJECT
 public:
  // Runs `call` on the main thread after `delayMs`; the default is a timer.
  using DelayedCall = std::function<void(int delayMs, std::function<void()> call)>;
  static constexpr int kClipHoldMs = 1500;

  MeterBar(float level, float peak, bool showPeak, double width, float clipThresh, QWidget* parent = nullptr,
           DelayedCall later = {});

  // A level that differs from the last one may light the clip latch.
  void setLevel(float level);
  void setPeak(float peak);
  bool clipped() const { return clipped_; }

  // Draws the meter over (0, 0, width, height) of the painter's device.
  void paintMeter(QPainter& painter) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void redrawLayers();
  // The rows of a layer from y to y + height (device-independent pixels).
  void copyRows(QPainter& painter, const QImage& layer, double y, double height) const;

  float level_;
  float peak_;
  bool showPeak_;
  float clipThresh_;
  DelayedCall later_;
  bool clipped_ = false;
  long long clipGen_ = 0;
  QImage track_, gradient_, peakLine_, clipMark_;  // each the whole capsule in its layer's fill
};
