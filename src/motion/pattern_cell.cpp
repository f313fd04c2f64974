/*
 * Draws a pattern's cell as a rounded box with a wrapped name, while a child widget shows the
 * thumbnail above the name. The constants below fix the vertical layout, shared by the size hint,
 * the thumbnail's geometry and the name's box, so a change to one moves them together. Colours are
 * looked up at each paint, so a theme change or a new active state needs just a repaint.
 */
#include "motion/pattern_cell.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/pattern_texts.h"
#include "motion/pattern_thumb.h"

#include <QPainter>

#include <utility>

namespace {

constexpr int kPad = 5;
constexpr int kThumbHeight = 44;
constexpr int kGap = 3;
constexpr int kNameHeight = 22;
constexpr int kNamePoints = 9;
constexpr double kRadius = 6;

// The name in at most two lines of the width, the font shrunk (to 0.75 of
// its size at most) until it fits.
QFont fittingFont(const QString& name, int width) {
  QFont font = monospacedFont(kNamePoints);
  // Integer division makes the lower bound 27 / 4 = 6, so 9, 8, 7 and 6 pixels are tried in turn.
  // A name too long even at 6 keeps that size.
  for (int size = kNamePoints; size >= kNamePoints * 3 / 4; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, name);
    if (needed.height() <= 2 * metrics.lineSpacing()) break;
  }
  return font;
}

}  // namespace

// The thumbnail is given id_ because the parameter has been moved from by then; this relies on id_
// being declared before thumb_.
PatternCell::PatternCell(std::string id, float dir, bool active, QWidget* parent)
    : QAbstractButton(parent), id_(std::move(id)), active_(active), thumb_(new PatternThumb(id_, dir, this)) {
  setText(patternName(id_));
  setToolTip(text());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void PatternCell::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

// The height is 5 + 44 + 3 + 22 + 5 = 79.
QSize PatternCell::sizeHint() const { return {84, kPad + kThumbHeight + kGap + kNameHeight + kPad}; }

void PatternCell::resizeEvent(QResizeEvent*) { thumb_->setGeometry(kPad, kPad, width() - 2 * kPad, kThumbHeight); }

void PatternCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeColor(QStringLiteral("accent"));
  const qreal stroke = active_ ? 1.5 : 1;
  // A pen straddles its path, so the box is drawn in by half the stroke (0.75 when active) to keep
  // the outline inside the widget.
  const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  p.setPen(QPen(active_ ? accent : withOpacity(Qt::white, 0.08), stroke));
  p.setBrush(active_ ? withOpacity(accent, 0.16) : withOpacity(Qt::white, 0.05));
  p.drawRoundedRect(box, kRadius, kRadius);
  const QRect nameBox(kPad, kPad + kThumbHeight + kGap, width() - 2 * kPad, kNameHeight);
  p.setFont(fittingFont(text(), nameBox.width()));
  p.setPen(active_ ? accent : withOpacity(themeColor(QStringLiteral("textPrimary")), 0.65));
  // Set after the box is drawn, so a press dims the name and leaves the background as it is.
  if (isDown()) p.setOpacity(0.7);
  p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}
