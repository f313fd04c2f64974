/*
 * Paints a rounded card with a centred heading above a wrapped sentence. setTexts fixes the height
 * from the same measurements that headingRect and textRect repeat when painting, so fonts, margins
 * and text flags must stay shared between them or lines get cut. setReveal changes only the
 * opacity of what is painted; hiding and moving the card is left to its owner.
 */
#include "app/welcome_angle_card.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMarginX = 18;
constexpr int kMarginY = 14;
constexpr int kLineGap = 6;
constexpr qreal kAngleCardCornerRadius = 10;
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

QFont headingFont() { return pointFont(13, QFont::DemiBold); }
QFont textFont() { return pointFont(11); }

int wrappedHeight(const QFont& font, const QString& text) {
  // The box is 300 - 2 * 18 = 264 wide and practically endless in height, so only the width makes
  // the text wrap.
  return QFontMetrics(font)
      .boundingRect(QRect(0, 0, WelcomeAngleCard::kWidth - 2 * kMarginX, 1 << 20), kTextFlags, text)
      .height();
}

}  // namespace

WelcomeAngleCard::WelcomeAngleCard(QWidget* parent) : QWidget(parent) {
  // The card slides over the claim; if it took the mouse, the claim would get a Leave and the card
  // would fade under a resting pointer.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedWidth(kWidth);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 140));  // black at 55 %
  shadow->setBlurRadius(12);
  shadow->setOffset(0, 5);
  setGraphicsEffect(shadow);
}

void WelcomeAngleCard::setTexts(const QString& heading, const QString& text) {
  heading_ = heading;
  text_ = text;
  setFixedHeight(kMarginY + wrappedHeight(headingFont(), heading_) + kLineGap + wrappedHeight(textFont(), text_) +
                 kMarginY);
  update();
}

void WelcomeAngleCard::setReveal(qreal reveal) {
  reveal_ = reveal;
  update();
}

QRect WelcomeAngleCard::headingRect() const {
  return QRect(kMarginX, kMarginY, kWidth - 2 * kMarginX, wrappedHeight(headingFont(), heading_));
}

QRect WelcomeAngleCard::textRect() const {
  const QRect above = headingRect();
  // QRect::bottom() is the last row inside, hence the + 1: a heading 20 high ends at row 33, and
  // the text starts at 40 = 14 + 20 + 6, as in setTexts.
  return QRect(kMarginX, above.bottom() + 1 + kLineGap, kWidth - 2 * kMarginX, wrappedHeight(textFont(), text_));
}

void WelcomeAngleCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(reveal_);
  QPainterPath shape;
  // The half-pixel inset puts the 1-pixel outline on whole pixels inside the widget.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kAngleCardCornerRadius, kAngleCardCornerRadius);
  // "surface2" may be translucent: "base" underneath keeps the card opaque.
  painter.fillPath(shape, themeColor(QStringLiteral("base")));
  painter.fillPath(shape, themeColor(QStringLiteral("surface2")));
  painter.strokePath(shape, QPen(themeColor(QStringLiteral("line")), 1));
  painter.setFont(headingFont());
  painter.setPen(themeColor(QStringLiteral("accent")));
  painter.drawText(headingRect(), kTextFlags, heading_);
  painter.setFont(textFont());
  painter.setPen(themeColor(QStringLiteral("textDim")));
  painter.drawText(textRect(), kTextFlags, text_);
}
