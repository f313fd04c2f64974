/*
 * Paints the chip by hand: the rounded fill first, then a symbol or a text centred over it. The
 * setters store state and request a repaint, and paintEvent reads that state. A non-empty symbol_
 * wins over the text, so each label setter clears the other kind.
 */
#include "project/row_chip.h"

#include "project/tinted_symbol.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Row symbol → freedesktop icon name (empty: no standard name) and our own drawing.
constexpr SymbolSource rowSymbols[] = {
    {"power", "system-shutdown-symbolic", ":/symbols/power.svg"},
    {"circle.dotted", "", ":/symbols/ball.svg"},
    {"eye.slash", "view-hidden-symbolic", ":/symbols/eye-slash.svg"},
    {"eye", "view-visible-symbolic", ":/symbols/eye.svg"},
    {"speaker.wave.2.fill", "audio-volume-high-symbolic", ":/symbols/speaker.svg"},
};

}  // namespace

QPixmap rowSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(rowSymbols, symbol, size, color, pixelRatio);
}

TALVENRowChip::TALVENRowChip(QSize size, qreal cornerRadius, QWidget* parent)
    : QAbstractButton(parent), cornerRadius_(cornerRadius) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TALVENRowChip::setLabelText(const QString& text, const QFont& font) {
  symbol_.clear();
  setText(text);
  setFont(font);
  update();
}

// An empty symbol clears both kinds and leaves just the fill.
void TALVENRowChip::setLabelSymbol(const QString& symbol) {
  setText({});
  symbol_ = symbol;
  update();
}

void TALVENRowChip::setColors(const QColor& fill, const QColor& label) {
  fill_ = fill;
  label_ = label;
  update();
}

void TALVENRowChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.fillPath(shape, fill_);
  if (!symbol_.isEmpty()) {
    constexpr int symbolSize = 11;
    // Fetched at each paint, so the glyph follows the current label colour and the pixel ratio of
    // the screen.
    const QPixmap glyph = rowSymbol(symbol_, symbolSize, label_, devicePixelRatioF());
    const QRect target(QPoint(0, 0), QSize(symbolSize, symbolSize));
    // Centres are whole pixels: in a chip 20 wide they are 9 and 5, so the glyph moves by 4 and
    // leaves 4 pixels on the left, 5 on the right.
    painter.drawPixmap(target.translated(rect().center() - target.center()), glyph);
    return;
  }
  painter.setPen(label_);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}
