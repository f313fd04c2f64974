/*
 * Paints two fixed-size symbol buttons by hand. Each constructor fixes the widget at its sizeHint,
 * and paintEvent fills that whole area with a rounded square before laying the pixmap from
 * spaceSymbol inside the padding. The toggle picks both of its colours from isChecked() at paint
 * time, while the camera button has a single look.
 */
#include "scene3d/space_monitor_buttons.h"

#include "scene3d/space_symbols.h"

#include <QPainter>

namespace {
const QColor onFill = QColor::fromRgbF(0.36f, 0.88f, 0.88f);
QColor buttonWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }
}  // namespace

SpaceToggle::SpaceToggle(const QString& symbol, bool on, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
  setCheckable(true);
  setChecked(on);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(sizeHint());
}

// 12 px of symbol and 6 px of padding on either side make 24; paintEvent repeats both numbers, so
// they must change together.
QSize SpaceToggle::sizeHint() const { return {12 + 2 * 6, 12 + 2 * 6}; }

void SpaceToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? onFill : buttonWhite(0.08f));
  p.drawRoundedRect(QRectF(rect()), 6, 6);
  const QColor ink = isChecked() ? QColor(Qt::black) : buttonWhite(0.6f);
  p.drawPixmap(QPoint(6, 6), spaceSymbol(symbol_, 12, ink, devicePixelRatioF()));
}

CameraButton::CameraButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
  setToolTip(help);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(sizeHint());
}

QSize CameraButton::sizeHint() const { return {13 + 2 * 7, 13 + 2 * 7}; }

void CameraButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(buttonWhite(0.08f));
  p.drawRoundedRect(QRectF(rect()), 7, 7);
  p.drawPixmap(QPoint(7, 7), spaceSymbol(symbol_, 13, buttonWhite(0.7f), devicePixelRatioF()));
}
