#pragma once
// The pieces of the floating transport's first two rows: the square symbol
// buttons, the time display that is the window's handle, the peak meter and
// the scrub bar. Main thread only.
#include "transport/transport_rules.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>

// A symbol of size s on a rounded tile of (s + 22) × (s + 18).
class TransportButton : public QAbstractButton {
  Q_OBJECT
 public:
  TransportButton(int symbolSize, QWidget* parent = nullptr);
  void setLook(const QString& symbol, const QColor& color, const QColor& tile);
  QString symbol() const { return symbol_; }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int symbolSize_;
  QString symbol_;
  QColor color_, tile_;
};

// The large time display. Pressing and dragging it moves its window: through
// the window manager where there is one, else by following the pointer.
class TransportTimeDisplay : public QLabel {
  Q_OBJECT
 public:
  explicit TransportTimeDisplay(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool followPointer_ = false;
  QPoint lastGlobal_;
};

// A bar 10 × 46 filled from the bottom by the peak, captioned "M".
class TransportPeakMeter : public QWidget {
  Q_OBJECT
 public:
  explicit TransportPeakMeter(QWidget* parent = nullptr);
  void setPeak(float peak);
  PeakMeterReading reading() const { return reading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PeakMeterReading reading_;
};

// The progress track, its gradient fill and knob. A press or drag reports the
// time under the pointer (onScrub); the release reports the target (onRelease);
// a scrub the bar's window hides in the middle of ends without a target (onCancel).
class TransportScrubBar : public QWidget {
  Q_OBJECT
 public:
  explicit TransportScrubBar(QWidget* parent = nullptr);
  void setProgress(double fraction, const QColor& accent, const QColor& accent2);
  double progress() const { return fraction_; }
  void setDuration(double duration_s) { duration_s_ = duration_s; }

  std::function<void(double time_s)> onScrub;
  std::function<void(double time_s)> onRelease;
  std::function<void()> onCancel;

 protected:
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double timeAt(const QMouseEvent* event) const;

  double fraction_ = 0.0;
  double duration_s_ = 0.001;
  bool scrubbing_ = false;  // pressed and not yet released
  QColor accent_, accent2_;
};
