#include "player/talven_splitter.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/user_defaults.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A change smaller than this is not written: the pane does not jitter.
constexpr double kMinStep = 0.5;

}  // namespace

TALVENSplitter::TALVENSplitter(Binding width, double lo, double hi, bool invert, QString key, QString colourRole,
                               QWidget* parent)
    : QWidget(parent),
      width_(std::move(width)),
      lo_(lo),
      hi_(hi),
      invert_(invert),
      key_(std::move(key)),
      colourRole_(std::move(colourRole)) {
  setFixedWidth(kStripWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // The resize cursor over the strip; Qt gives the arrow back once the pointer leaves.
  setCursor(Qt::SplitHCursor);
  keepStyled(*this, [this] { update(); });
}

void TALVENSplitter::dragChanged(double translation) {
  if (!startW_) startW_ = width_.width();
  const double candidate = std::min(std::max(*startW_ + (invert_ ? -translation : translation), lo_), hi_);
  if (std::abs(candidate - width_.width()) >= kMinStep) width_.setWidth(candidate);
}

void TALVENSplitter::dragEnded() {
  startW_.reset();
  setUserDefaultDouble(key_, width_.width());
}

void TALVENSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The strip itself stays invisible; the widget takes the pointer over all of it.
  p.fillRect(QRectF((width() - 1) / 2.0, 0, 1, height()), themeColor(colourRole_));
}

void TALVENSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressX_ = event->globalPosition().x();
  event->accept();
}

void TALVENSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return QWidget::mouseMoveEvent(event);
  // Global coordinates: the strip moves with the pane under the pointer.
  dragChanged(event->globalPosition().x() - *pressX_);
  event->accept();
}

void TALVENSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressX_.reset();
  // A press without movement was no drag: nothing to store.
  if (startW_) dragEnded();
  event->accept();
}
