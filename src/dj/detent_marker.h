#pragma once
// The arrow under a slider that marks its detent, with an optional label. A
// double click on it returns the value to the detent, at once or gliding, as
// the DJ settings choose at that moment; a single click does nothing. The glide
// goes on while the marker is hidden, and a new double click stops it and
// starts again from the value the marker shows. Main thread only.
#include "app/value_range.h"
#include "dj/detent_glide.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// What drives a glide: calls its tick every 1/60 s between start and stop.
class DetentTicker {
 public:
  virtual ~DetentTicker() = default;
  virtual void start(std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
};
// The program's ticker: a timer on the main thread.
std::unique_ptr<DetentTicker> makeDetentTimer();

class DetentMarker final : public QWidget {
  Q_OBJECT
 public:
  // onGo receives every value of a return. A null ticker takes makeDetentTimer().
  DetentMarker(float value, float detent, ClosedRange<float> range, const QColor& tint, const QString& label,
               std::function<void(float)> onGo, std::unique_ptr<DetentTicker> ticker = nullptr,
               QWidget* parent = nullptr);
  ~DetentMarker() override;

  void setValue(float value);
  void setTint(const QColor& tint);
  // Keeps the frame's height: a marker built with a label keeps room for one.
  void setLabel(const QString& label);
  // The marker's rectangle, which takes the double click.
  QRectF hitArea() const;
  // The arrow's colour as drawn now.
  QColor arrowColor() const;
  bool gliding() const { return ticker_->running(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void returnToDetent();
  void tick();

  float value_;
  float detent_;
  ClosedRange<float> range_;
  QColor tint_;
  QString label_;
  std::function<void(float)> onGo_;
  std::unique_ptr<DetentTicker> ticker_;
  std::optional<DetentGlide> glide_;
};
