/*
 * Paints a theme sample by hand in a single pass, with no child widgets. setTheme stores the theme
 * and asks for a repaint, and paintEvent then looks up its colours in that stored copy. sizeHint
 * adds up the same constants that place the swatches and the strip, so a change of layout has to
 * keep the two in step.
 */
#include "prefs/theme_preview.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr const char* kSwatchRoles[] = {"base", "surface", "accent", "accent2", "ok", "warn", "glow"};
constexpr int kSwatchWidth = 34;
constexpr int kSwatchHeight = 26;
constexpr int kSwatchGap = 8;
constexpr int kRowGap = 10;
constexpr int kPad = 4;       // above and below
constexpr int kStripPad = 10;
constexpr int kStripHeight = 2 * kStripPad + 26;

QPainterPath rounded(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

ThemePreview::ThemePreview(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height is 4 + 26 + 10 + 46 + 4 = 90; the Fixed vertical policy holds the widget to it, while
// the width may grow past 420.
QSize ThemePreview::sizeHint() const { return {420, kPad + kSwatchHeight + kRowGap + kStripHeight + kPad}; }

void ThemePreview::setTheme(const TLVTheme& theme) {
  if (theme == theme_) return;
  theme_ = theme;
  update();
}

void ThemePreview::paintEvent(QPaintEvent*) {
  const auto role = [this](const char* name) { return themeColor(theme_, QString::fromLatin1(name)); };
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The half pixel centres the 1-pixel outline on a pixel row, which keeps it sharp. Each step is
  // 34 + 8, so swatches start at 0.5, 42.5, 84.5 and so on.
  qreal x = 0.5;
  for (const char* name : kSwatchRoles) {
    const QPainterPath swatch = rounded(QRectF(x, kPad + 0.5, kSwatchWidth - 1, kSwatchHeight - 1), 5);
    painter.fillPath(swatch, role(name));
    painter.strokePath(swatch, QPen(role("line"), 1));
    x += kSwatchWidth + kSwatchGap;
  }

  const QRectF strip(0, kPad + kSwatchHeight + kRowGap, width(), kStripHeight);
  painter.fillPath(rounded(strip, 8), role("surface"));

  // The sample button with its glow.
  QFont buttonFont = pointFont(11, QFont::DemiBold);
  const QString buttonText = localized(QStringLiteral("prefs_sample_btn"));
  const QFontMetrics buttonMetrics(buttonFont);
  const QRectF button(strip.left() + kStripPad, strip.top() + kStripPad, buttonMetrics.horizontalAdvance(buttonText) + 24,
                      buttonMetrics.height() + 12);
  QColor glow = role("glow");
  // The rings overlap, so the glow is strongest at the button's edge: each layer has alpha 0.06,
  // and six of them add up to about 0.31 there, against 0.06 in the outermost ring. The corner
  // radius grows with the ring to keep the outlines parallel.
  for (int ring = 6; ring >= 1; --ring) {
    glow.setAlphaF(0.5 * 0.12);
    painter.fillPath(rounded(button.adjusted(-ring, -ring, ring, ring), 6 + ring), glow);
  }
  // Painted after the rings, since they also fill the area under the button.
  painter.fillPath(rounded(button, 6), role("accent"));
  painter.setFont(buttonFont);
  painter.setPen(role("base"));
  painter.drawText(button, Qt::AlignCenter, buttonText);

  // The live indicator.
  const QFont liveFont = pointFont(11);
  const qreal centreY = button.center().y();
  const qreal dotX = button.right() + 10;
  // The dot is filled without an outline; the pen has to be set again before the text, or nothing
  // would be drawn.
  painter.setPen(Qt::NoPen);
  painter.setBrush(role("ok"));
  painter.drawEllipse(QRectF(dotX, centreY - 3.5, 7, 7));
  painter.setFont(liveFont);
  painter.setPen(role("ok"));
  painter.drawText(QRectF(dotX + 12, button.top(), strip.right() - dotX - 12 - kStripPad, button.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, localized(QStringLiteral("prefs_sample_live")));
}
