#pragma once
// Catches the Alt-held scroll wheel over a set of widgets and hands it to a
// handler instead of letting it scroll: the deltas (a pixel delta as it is,
// a line-based notch as 10 × angle/120) and the pointer in the coordinates of
// the area widget, y from its top. Wheels without Alt pass untouched; clicks
// are never seen. On X11 Qt reports an Alt-held wheel on the other axis; the
// handler gets the physical axes. Main thread only.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class TALVENWheelZoom : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(double dx, double dy, double x, double y)>;
  // area: the widget the pointer position is measured in.
  TALVENWheelZoom(QWidget* area, Handler onWheel, QObject* parent = nullptr);

  // Watches the wheel events reaching this widget.
  void watch(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> area_;
  Handler onWheel_;
};
