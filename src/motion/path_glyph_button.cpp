/*
 * Draws small symbols with QPainter as buttons without text. A button stores a glyph and a colour
 * role; setGlyph replaces both and asks for a repaint. paintEvent looks the colour up again each
 * time, so a theme change needs no more than an update. Clicks and the pressed state come from
 * QAbstractButton.
 */
#include "motion/path_glyph_button.h"

#include "app/theme_manager.h"

#include <QPainter>
#include <QPainterPath>

PathGlyphButton::PathGlyphButton(PathGlyph glyph, const QString& colourRole, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), colourRole_(colourRole) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the button, but a click on it does not give it the focus.
  setFocusPolicy(Qt::TabFocus);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void PathGlyphButton::setGlyph(PathGlyph glyph, const QString& colourRole) {
  glyph_ = glyph;
  colourRole_ = colourRole;
  update();
}

void PathGlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Disabled is tested first and gives 0.3; an enabled button gets 0.6 while held down and 1.0
  // otherwise.
  p.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.3);
  // Symbols are drawn in a 12 × 12 box in the middle of the button.
  p.translate(width() / 2.0 - 6, height() / 2.0 - 6);
  const QColor colour = themeColor(colourRole_);
  QPen pen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph_) {
    case PathGlyph::scope:
      p.drawEllipse(QPointF(6, 6), 4.2, 4.2);
      p.drawLine(QPointF(6, 0), QPointF(6, 3));
      p.drawLine(QPointF(6, 9), QPointF(6, 12));
      p.drawLine(QPointF(0, 6), QPointF(3, 6));
      p.drawLine(QPointF(9, 6), QPointF(12, 6));
      break;
    case PathGlyph::fromObject:
      p.drawEllipse(QPointF(6, 6), 5.3, 5.3);
      p.drawLine(QPointF(6, 3), QPointF(6, 8.8));
      p.drawPolyline(QPolygonF({QPointF(3.6, 6.6), QPointF(6, 9), QPointF(8.4, 6.6)}));
      break;
    case PathGlyph::chevronUp:
      // y grows downwards, so the tip at 4 lies above the ends at 8.5.
      p.drawPolyline(QPolygonF({QPointF(2, 8.5), QPointF(6, 4), QPointF(10, 8.5)}));
      break;
    case PathGlyph::chevronDown:
      p.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(6, 8), QPointF(10, 3.5)}));
      break;
    case PathGlyph::trash:
      p.drawLine(QPointF(1.5, 2.8), QPointF(10.5, 2.8));
      p.drawLine(QPointF(4.5, 2.8), QPointF(5, 1));
      p.drawLine(QPointF(5, 1), QPointF(7, 1));
      p.drawLine(QPointF(7, 1), QPointF(7.5, 2.8));
      p.drawPolyline(QPolygonF({QPointF(2.8, 2.8), QPointF(3.5, 11.2), QPointF(8.5, 11.2), QPointF(9.2, 2.8)}));
      p.drawLine(QPointF(5, 5), QPointF(5, 9));
      p.drawLine(QPointF(7, 5), QPointF(7, 9));
      break;
    case PathGlyph::uturnUp:
    case PathGlyph::uturnDown: {
      // A hook from the right leg over (or under) to the left leg, the arrow on the left.
      const bool up = glyph_ == PathGlyph::uturnUp;
      QPainterPath hook;
      if (up) {
        hook.moveTo(9.5, 11);
        hook.lineTo(9.5, 5.5);
        // The arc's box has its centre at (6, 5.5): it starts at (9.5, 5.5), where the leg ends,
        // and runs counterclockwise over (6, 2) to (2.5, 5.5).
        hook.arcTo(QRectF(2.5, 2, 7, 7), 0, 180);
        hook.lineTo(2.5, 8);
      } else {
        hook.moveTo(9.5, 1);
        hook.lineTo(9.5, 6.5);
        // The negative sweep runs clockwise, from (9.5, 6.5) through (6, 10) to (2.5, 6.5).
        hook.arcTo(QRectF(2.5, 3, 7, 7), 0, -180);
        hook.lineTo(2.5, 4);
      }
      p.drawPath(hook);
      // The hook that goes over ends in an arrow pointing down, tip at 10.5 and barbs back at 7.5;
      // the other points up, with 1.5 and 4.5.
      const double tip = up ? 10.5 : 1.5;
      const double back = up ? 7.5 : 4.5;
      p.drawPolyline(QPolygonF({QPointF(0.5, back), QPointF(2.5, tip), QPointF(4.5, back)}));
      break;
    }
  }
}
