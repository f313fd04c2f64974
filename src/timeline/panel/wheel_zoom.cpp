#include "timeline/panel/wheel_zoom.h"

#include "timeline/panel/timeline_zoom.h"

#include <QGuiApplication>
#include <QWheelEvent>
#include <QWidget>

TALVENWheelZoom::TALVENWheelZoom(QWidget* area, Handler onWheel, QObject* parent)
    : QObject(parent), area_(area), onWheel_(std::move(onWheel)) {}

void TALVENWheelZoom::watch(QWidget* widget) { widget->installEventFilter(this); }

bool TALVENWheelZoom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !area_) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::AltModifier)) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  QPoint angle = wheel->angleDelta();
  QPoint pixel = wheel->pixelDelta();
  // The X11 platform turns an Alt-held vertical notch into a horizontal one
  // (and the reverse); undo that so that the axes are the ones the user moved.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    angle = angle.transposed();
    pixel = pixel.transposed();
  }
  const bool precise = !pixel.isNull();
  const double dx = timeline::wheelDelta(pixel.x(), angle.x(), precise);
  const double dy = timeline::wheelDelta(pixel.y(), angle.y(), precise);
  const QPointF at = area_->mapFromGlobal(widget->mapToGlobal(wheel->position()));
  onWheel_(dx, dy, at.x(), at.y());
  return true;
}
