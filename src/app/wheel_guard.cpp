#include "app/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

// The value control the widget belongs to (a spin box's line edit belongs to
// its box), if any; scroll bars are the pane's own and stay out.
QWidget* valueControlOf(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(w)) return nullptr;
    if (qobject_cast<QScrollBar*>(w)) return nullptr;
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w))
      return w;
  }
  return nullptr;
}

// The nearest scrolling pane around the control within its window; the
// window itself may be the pane.
QAbstractScrollArea* paneAround(QWidget* control) {
  for (QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    if (w->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

TALVENWheelGuard::TALVENWheelGuard(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

TALVENWheelGuard::~TALVENWheelGuard() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TALVENWheelGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Polish) {
    // The wheel must not hand the focus over on its way past: a value control
    // takes the focus by click or Tab only.
    if (auto* widget = qobject_cast<QWidget*>(watched);
        widget && widget == valueControlOf(widget) && widget->focusPolicy() == Qt::WheelFocus)
      widget->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (event->type() == QEvent::FocusIn) {
    // A window that opens or comes back gives the focus by itself: that picks nothing.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
      if (QWidget* control = valueControlOf(widget)) chosen_ = control;
    return false;
  }
  if (event->type() != QEvent::Wheel) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  QWidget* control = valueControlOf(widget);
  if (control == nullptr) return false;
  const bool focused = control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
  if (focused && control == chosen_) return false;
  QAbstractScrollArea* pane = paneAround(control);
  if (pane == nullptr) return false;
  // The pane scrolls as if the pointer were over its own background.
  QCoreApplication::sendEvent(pane->viewport(), event);
  return true;
}
