/*
 * Draws a small clickable chip whose colours, padding and optional dot come from a look set by its
 * owner, and fills a strip with one chip per pattern group. The size hint and the painting work
 * from the same look and font, so a change to the spacing in one must be made in the other.
 */
#include "motion/pattern_chip.h"

#include "app/view_fonts.h"
#include "motion/pattern_strip.h"
#include "motion/pattern_texts.h"
#include "project/pattern_catalogue.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kDot = 5;
constexpr int kDotGap = 4;

}  // namespace

PatternChip::PatternChip(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void PatternChip::setLook(const PatternChipLook& look) {
  // These are the parts of the look that enter sizeHint(); a change of colour, radius or stroke
  // width just repaints.
  const bool resized = look.dot.has_value() != look_.dot.has_value() || look.padH != look_.padH ||
                       look.padV != look_.padV;
  look_ = look;
  if (resized) updateGeometry();
  update();
}

QSize PatternChip::sizeHint() const {
  const QFontMetrics metrics(font());
  // Text 40 wide with a dot and padH 8 asks for 40 + 9 + 16 = 65.
  const int dot = look_.dot ? kDot + kDotGap : 0;
  return {metrics.horizontalAdvance(text()) + dot + 2 * look_.padH, metrics.height() + 2 * look_.padV};
}

void PatternChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal inset = look_.strokeWidth / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  p.setPen(look_.stroke.alpha() > 0 ? QPen(look_.stroke, look_.strokeWidth) : QPen(Qt::NoPen));
  p.setBrush(look_.fill);
  p.drawRoundedRect(box, look_.radius, look_.radius);
  if (isDown()) p.setOpacity(0.7);
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text());
  // In a chip 100 wide, text of 40 and a dot start at (100 - 49) / 2 = 25.5. In one 50 wide that
  // would be 0.5, so padH takes over and the text is elided.
  const int dot = look_.dot ? kDot + kDotGap : 0;
  // Text and dot stay centred together when the chip is wider than its content.
  const qreal left = std::max<qreal>(look_.padH, (width() - textWidth - dot) / 2.0);
  if (look_.dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(*look_.dot);
    p.drawEllipse(QRectF(left, (height() - kDot) / 2.0, kDot, kDot));
  }
  p.setPen(look_.text);
  // The extra pixel makes up for int() dropping a fraction, so text that just fits is not elided.
  p.drawText(QRectF(left + dot, 0, width() - left - dot, height()), Qt::AlignLeft | Qt::AlignVCenter,
             metrics.elidedText(text(), Qt::ElideRight, int(width() - left - dot - look_.padH + 1)));
}

std::vector<PatternChip*> addGroupChips(ChipStrip& strip, const std::function<void(std::string_view)>& open) {
  std::vector<PatternChip*> chips;
  for (const TALVENPatternCategory& group : patternCatalogue()) {
    auto* chip = new PatternChip(patternGroupLabel(group.name), monospacedFont(10), &strip);
    chip->setObjectName(QString::fromUtf8(group.name.data(), qsizetype(group.name.size())));
    // The click action keeps this view of the name beyond the loop, so the catalogue's text must
    // outlive the chips.
    const std::string_view name = group.name;
    // The open action is copied into each connection, so the caller's function object need not
    // stay alive.
    QObject::connect(chip, &PatternChip::clicked, &strip, [open, name] { open(name); });
    strip.addChip(chip);
    chips.push_back(chip);
  }
  return chips;
}
