#include "app/right_click.h"

#include "core/log.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <utility>

TALVENRightClick::TALVENRightClick(std::function<void()> onRightClick, QWidget* parent)
    : QWidget(parent), onRightClick_(std::move(onRightClick)) {
  // Every click goes to the views beneath; the catcher only watches.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  followWindow();
}

TALVENRightClick::~TALVENRightClick() {
  if (watching_) qApp->removeEventFilter(this);
}

void TALVENRightClick::setOnRightClick(std::function<void()> onRightClick) { onRightClick_ = std::move(onRightClick); }

bool TALVENRightClick::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) followWindow();
  return QWidget::event(event);
}

void TALVENRightClick::followWindow() {
  const bool inWindow = parentWidget() != nullptr;
  if (inWindow == watching_) return;
  watching_ = inWindow;
  if (watching_)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool TALVENRightClick::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
  // A press reaches the window once and then each widget it propagates to:
  // take it at the window, where it arrives exactly once.
  const QWidget* top = window();
  if (!watched->isWindowType() || top->windowHandle() != watched) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const bool controlLeft =
      mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier);
  if (mouse->button() != Qt::RightButton && !controlLeft) return false;
  const QPointF at = mapFrom(top, mouse->position());
  // Left and top edges belong to the rectangle, right and bottom ones do not.
  if (at.x() < 0 || at.y() < 0 || at.x() >= width() || at.y() >= height()) return false;
  talvenLog(TALVENLogLevel::info, "RightClick: Treffer, Auswahl wechselt");
  if (onRightClick_) onRightClick_();
  return false;
}
