/*
 * Draws a square button whose size, corner and colours follow from its kind and from an on state
 * asked for while painting. That state is not stored here, so a change of it shows with the next
 * repaint.
 */
#include "mainwindow/scene_panel_buttons.h"

#include "app/theme_manager.h"
#include "mainwindow/main_symbols.h"

#include <QPainter>
#include <utility>

namespace {

struct Look {
  int symbol;
  int inset;
  qreal corner;
};

Look lookOf(ScenePanelButton::Kind kind) {
  return kind == ScenePanelButton::Kind::camera ? Look{13, 7, 7} : Look{12, 6, 6};
}

QColor panelWhite(qreal alpha) {
  QColor colour(255, 255, 255);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

}  // namespace

ScenePanelButton::ScenePanelButton(Kind kind, const QString& symbol, std::function<bool()> isOn, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), symbol_(symbol), isOn_(std::move(isOn)) {
  setObjectName(symbol);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  // sizeHint reads kind_, which the initialiser list has already set.
  setFixedSize(sizeHint());
}

QSize ScenePanelButton::sizeHint() const {
  const Look look = lookOf(kind_);
  // The inset counts on both sides: 13 + 2 * 7 = 27 for a camera button, 12 + 2 * 6 = 24 for a
  // toggle.
  const int side = look.symbol + 2 * look.inset;
  return {side, side};
}

void ScenePanelButton::paintEvent(QPaintEvent*) {
  const Look look = lookOf(kind_);
  // Asked once per paint, so that fill and ink agree.
  const bool on = isOn();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? themeColor(QStringLiteral("accent2")) : panelWhite(0.08));
  painter.drawRoundedRect(QRectF(rect()), look.corner, look.corner);
  const QColor ink = on ? QColor(Qt::black) : panelWhite(kind_ == Kind::camera ? 0.7 : 0.6);
  painter.drawPixmap(QPoint(look.inset, look.inset), mainSymbol(symbol_, look.symbol, ink, devicePixelRatioF()));
}
