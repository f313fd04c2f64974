/*
 * Paints the sheet's symbols as vector drawings and shows them as button icons. drawings maps a
 * name to a function that paints in a 24 × 24 box, and rigSheetSymbol scales that box to the
 * wanted size on a transparent pixmap. The button keeps the name, size and tint and paints a new
 * icon whenever one of the things that decide its look changes, since a finished pixmap cannot
 * follow the palette.
 */
#include "mixing/rig_sheet_symbols.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace {

// Each drawing works in a 24 × 24 box.
using Drawing = std::function<void(QPainter&, const QColor&)>;

QPen stroke(const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// An open circle of radius 8 about the centre with an arrow head at its upper
// end; clockwise: the head points right.
void circleArrow(QPainter& p, const QColor& c, bool clockwise) {
  // Mirrors the box left to right: x becomes 24 - x, so the head's tip at (17, 4) lands at (7, 4).
  // The transform is not undone, which is fine as each painter makes one drawing only.
  if (!clockwise) {
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  p.setPen(stroke(c, 2.2));
  p.setBrush(Qt::NoBrush);
  // Qt takes angles in sixteenths of a degree, counted counter-clockwise from three o'clock. From
  // 80° the arc runs 300° clockwise and ends at 140°, which leaves a gap of 60° at the upper left.
  p.drawArc(QRectF(4, 4, 16, 16), 80 * 16, -300 * 16);
  QPainterPath head;
  head.moveTo(11, 0.5);
  head.lineTo(17, 4);
  head.lineTo(11, 7.5);
  head.closeSubpath();
  p.fillPath(head, c);
}

const std::map<QString, Drawing>& drawings() {
  // Built on the first call and kept for the program's life, so the iterators and references
  // handed out stay valid.
  static const std::map<QString, Drawing> all = {
      {QStringLiteral("play.fill"),
       [](QPainter& p, const QColor& c) {
         QPainterPath path;
         path.moveTo(6, 3);
         path.lineTo(21, 12);
         path.lineTo(6, 21);
         path.closeSubpath();
         p.fillPath(path, c);
       }},
      {QStringLiteral("stop.fill"),
       [](QPainter& p, const QColor& c) {
         QPainterPath path;
         path.addRoundedRect(QRectF(4, 4, 16, 16), 2.5, 2.5);
         p.fillPath(path, c);
       }},
      {QStringLiteral("arrow.clockwise"), [](QPainter& p, const QColor& c) { circleArrow(p, c, true); }},
      {QStringLiteral("arrow.counterclockwise"), [](QPainter& p, const QColor& c) { circleArrow(p, c, false); }},
      {QStringLiteral("trash"),
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.8));
         p.setBrush(Qt::NoBrush);
         p.drawLine(QPointF(3.5, 6), QPointF(20.5, 6));
         p.drawLine(QPointF(9, 6), QPointF(10, 3));
         p.drawLine(QPointF(10, 3), QPointF(14, 3));
         p.drawLine(QPointF(14, 3), QPointF(15, 6));
         QPainterPath can;
         // The can stays an open path: its top edge is the lid line drawn above.
         can.moveTo(5.5, 6);
         can.lineTo(7, 21);
         can.lineTo(17, 21);
         can.lineTo(18.5, 6);
         p.drawPath(can);
         p.drawLine(QPointF(10, 10), QPointF(10, 17));
         p.drawLine(QPointF(14, 10), QPointF(14, 17));
       }},
      {QStringLiteral("folder"),
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.8));
         p.setBrush(Qt::NoBrush);
         QPainterPath path;
         path.moveTo(2.5, 19.5);
         path.lineTo(2.5, 5);
         path.lineTo(9, 5);
         path.lineTo(11, 7.5);
         path.lineTo(21.5, 7.5);
         path.lineTo(21.5, 19.5);
         path.closeSubpath();
         p.drawPath(path);
         p.drawLine(QPointF(2.5, 10.5), QPointF(21.5, 10.5));
       }},
      {QStringLiteral("slider.horizontal.below.rectangle"),
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.8));
         p.setBrush(Qt::NoBrush);
         p.drawRoundedRect(QRectF(3, 2.5, 18, 10), 2, 2);
         p.drawLine(QPointF(3, 18.5), QPointF(21, 18.5));
         // The knob is filled, unlike the shapes before it, so the brush is set only now.
         p.setBrush(c);
         p.drawEllipse(QPointF(10, 18.5), 2.6, 2.6);
       }},
  };
  return all;
}

}  // namespace

QPixmap rigSheetSymbol(const QString& name, int size, const QColor& color, qreal pixelRatio) {
  // The pixmap is sized in physical pixels: size 14 at a ratio of 1.5 gives 21 × 21. With the
  // ratio set on it before painting begins, the painter still counts in the 14 logical units.
  QPixmap pixmap(QSize(size, size) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  // A new pixmap's content is undefined; without the fill, the parts no drawing covers would show
  // it.
  pixmap.fill(Qt::transparent);
  const auto it = drawings().find(name);
  if (it == drawings().end()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For size 14 the factor is 14 / 24, so the box corner (24, 24) falls on (14, 14). The pixel
  // ratio is already in the pixmap.
  painter.scale(size / 24.0, size / 24.0);
  it->second(painter, color);
  return pixmap;
}

RigSheetSymbolButton::RigSheetSymbolButton(const QString& symbol, int symbolSize, QWidget* parent)
    : QPushButton(parent), symbol_(symbol), symbolSize_(symbolSize) {
  setIconSize(QSize(symbolSize, symbolSize));
  drawSymbol();
}

void RigSheetSymbolButton::setSymbol(const QString& symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  drawSymbol();
}

void RigSheetSymbolButton::setTint(const QColor& tint) {
  if (tint == tint_) return;
  tint_ = tint;
  // An orange of 255, 149, 0 is written as "#ff9500". An invalid colour clears the style sheet and
  // so brings the normal look back.
  setStyleSheet(tint_.isValid() ? QStringLiteral("QPushButton { background: %1; color: black; border-radius: 5px; "
                                                 "padding: 3px 10px; }")
                                      .arg(tint_.name())
                                : QString());
  drawSymbol();
}

void RigSheetSymbolButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // The icon was painted in a fixed colour, so it must be painted again when the palette or the
  // enabled state picks another one.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) drawSymbol();
}

void RigSheetSymbolButton::drawSymbol() {
  // On a tint the symbol is black, as the text is in setTint's style sheet, whether or not the
  // button is enabled.
  const QColor colour = tinted() ? QColor(Qt::black) : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                                       QPalette::ButtonText);
  setIcon(QIcon(rigSheetSymbol(symbol_, symbolSize_, colour, devicePixelRatioF())));
}
