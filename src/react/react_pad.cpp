/*
 * Paints one pad and turns a click into one of three callbacks. A press does not change the pad:
 * the owner's callback runs, and the light changes when the owner calls setActive or setRecord.
 * The next press of a value pad depends on that light, so the two must be kept in step from
 * outside. The size hint and the painting lay out the same items with the same spacings, so an
 * item added to one needs its place in the other.
 */
#include "react/react_pad.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "react/react_symbols.h"
#include "react/trigger_keys.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Inner space left and right, above and below, and between the row's items.
constexpr qreal padX = 9, padY = 6, gap = 6;
constexpr int iconPt = 12, keyPt = 12, smallPt = 9;

QFont keyFont(bool active) { return pointFont(keyPt, active ? QFont::Bold : QFont::Normal); }

}  // namespace

// The short key is worked out once, here, from the record's key. Without a focus policy a click
// leaves the keyboard focus where it was. The pad stretches sideways with its layout but keeps the
// height of its hint.
TALVENReactPad::TALVENReactPad(Record record, Actions actions, QWidget* parent)
    : QAbstractButton(parent), record_(std::move(record)), actions_(std::move(actions)) {
  shortKey_ = QString::fromStdString(std::string(shortTriggerKey(record_.key)));
  setObjectName(QStringLiteral("reactPad"));
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  followLanguage(*this, [this] { applyToolTip(); });
  connect(this, &QAbstractButton::clicked, this, &TALVENReactPad::press);
}

void TALVENReactPad::applyToolTip() {
  setToolTip(record_.isImpulse ? talvenLocalized(QStringLiteral("react_pad_impulse"))
                               : talvenLocalized(QStringLiteral("react_pad_value")));
}

// The short key is not worked out again, so the new record must carry the same key. The kind,
// subtitle and number may differ, which is why the tooltip, the size and the picture are all
// renewed.
void TALVENReactPad::setRecord(Record record) {
  record_ = std::move(record);
  applyToolTip();
  updateGeometry();
  update();
}

// An impulse pad fires whether lit or not. A value pad goes by the light as last set: dark calls
// onHold, lit calls onRelease, so if the owner left it dark after a hold the next press would hold
// again. A callback that was not set is skipped.
void TALVENReactPad::press() {
  const std::function<void()>& action =
      record_.isImpulse ? actions_.onFire : (record_.active ? actions_.onRelease : actions_.onHold);
  if (action) action();
}

void TALVENReactPad::setActive(bool active) {
  if (record_.active == active) return;
  record_.active = active;
  updateGeometry();  // the key's weight changes its width
  update();
}

// The key is measured in bold in both states, so there is room for it when the pad lights up. The
// fixed parts come to 9 + 12 + 6 + 9 = 36, and a value pad's symbol adds 15: a text 40 wide gives
// 76 for an impulse and 91 for a value pad. One digit is enough for the number, as it ends at 9.
QSize TALVENReactPad::sizeHint() const {
  const QFontMetricsF key(keyFont(true));
  const QFontMetricsF small(pointFont(smallPt));
  qreal text = key.horizontalAdvance(shortKey_);
  qreal height = key.height();
  if (!record_.subtitle.isEmpty()) {
    text = std::max(text, small.horizontalAdvance(record_.subtitle));
    height += 1 + small.height();
  }
  qreal width = padX + iconPt + gap + text + padX;
  if (!record_.isImpulse) width += gap + smallPt;
  if (record_.number >= 1) width += gap + QFontMetricsF(monospacedFont(smallPt)).horizontalAdvance(QStringLiteral("9"));
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(padY + height + padY))};
}

// A layout may squeeze the pad below its hint, where the texts are shortened with an ellipsis; the
// height does not give way.
QSize TALVENReactPad::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TALVENReactPad::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool active = record_.active;
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor main = themeColor(active ? QStringLiteral("base") : QStringLiteral("textPrimary"));
  const QColor dim = active ? withOpacity(themeColor(QStringLiteral("base")), 0.6) : themeColor(QStringLiteral("textDim"));
  const qreal ratio = devicePixelRatioF();

  const qreal stroke = active ? 2 : 1;
  QPainterPath shape;
  // A pen is centred on its path, so the outline moves in by half its width. Otherwise the outer
  // half of the line would be cut off at the widget's edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 5, 5);
  p.fillPath(shape, active ? accent : themeColor(QStringLiteral("surface2")));
  p.strokePath(shape, QPen(active ? accent : themeColor(QStringLiteral("line")), stroke));

  // Right to left: the number, then a value pad's symbol.
  qreal right = width() - padX;
  if (record_.number >= 1) {
    const QFont numberFont = monospacedFont(smallPt);
    const QString number = QString::number(record_.number);
    const qreal w = QFontMetricsF(numberFont).horizontalAdvance(number);
    p.setFont(numberFont);
    p.setPen(dim);
    // One extra point of width keeps rounding from clipping the last digit.
    p.drawText(QRectF(right - w, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, number);
    right -= w + gap;
  }
  if (!record_.isImpulse) {
    const QString symbol = active ? QStringLiteral("pause.fill") : QStringLiteral("hand.tap");
    p.drawPixmap(QPointF(right - smallPt, (height() - smallPt) / 2.0), reactSymbol(symbol, smallPt, dim, ratio));
    // What remains left of this is for the texts. In a value pad 120 wide without a number, the
    // symbol starts at 111 - 9 = 102 and the limit moves to 96; the texts start at 27 and so get
    // 69.
    right -= smallPt + gap;
  }

  qreal x = padX;
  p.drawPixmap(QPointF(x, (height() - iconPt) / 2.0), reactSymbol(record_.icon, iconPt, main, ratio));
  x += iconPt + gap;
  const QFont key = keyFont(active);
  const QFontMetricsF keyMetrics(key);
  const QFont small = pointFont(smallPt);
  const QFontMetricsF smallMetrics(small);
  const qreal textHeight = keyMetrics.height() + (record_.subtitle.isEmpty() ? 0 : 1 + smallMetrics.height());
  // The key and the subtitle are centred as one block, so a pad without a subtitle has its key in
  // the middle.
  qreal y = (height() - textHeight) / 2.0;
  // A squeezed pad can have its right limit left of the text's start; the width then counts as 0,
  // not negative.
  const qreal textWidth = std::max<qreal>(0, right - x);
  p.setFont(key);
  p.setPen(main);
  p.drawText(QRectF(x, y, textWidth, keyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             keyMetrics.elidedText(shortKey_, Qt::ElideRight, textWidth));
  if (!record_.subtitle.isEmpty()) {
    y += keyMetrics.height() + 1;
    p.setFont(small);
    p.setPen(dim);
    p.drawText(QRectF(x, y, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               smallMetrics.elidedText(record_.subtitle, Qt::ElideRight, textWidth));
  }
}
