/*
 * Draws the ZM-1 as a sphere with its 19 capsules over a floor ring, so the user sees how the
 * array is turned. setTurn() stores the angles and asks for a repaint; paintEvent() computes
 * everything anew from them and the widget's size. Later shapes cover earlier ones, so the floor
 * comes first, then the stand and the outline, and the capsules last. The floor and its front mark
 * stay fixed while stand and capsules turn.
 */
#include "arrays/zylia_stage_view.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "arrays/array_geometry.h"
#include "arrays/zylia.h"
#include "core/localized_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// The scale is the sphere's radius as a share of the widget's shorter side; the tilt is how far
// depth moves a point down the screen.
constexpr double kZyliaScale = 0.3, kZyliaTilt = 0.28;
// The floor and front measures are in sphere radii, so they grow with the widget.
constexpr float kZyliaFloorY = 1.35f, kZyliaFloorRadius = 1.15f;
constexpr float kZyliaFrontFrom = 0.55f, kZyliaFrontTo = 1.1f, kZyliaFrontText = 1.28f;
constexpr int kZyliaFloorSegments = 48;
constexpr double kZyliaDotDepth = 1.8, kZyliaDotBase = 3;
constexpr double kZyliaDepthOpacity = 0.27, kZyliaBackOpacity = 0.45;
constexpr int kZyliaCaptionPixels = 11;

void zyliaCentredText(QPainter& painter, QPointF at, const QString& text) {
  painter.drawText(QRectF(at.x() - 100, at.y() - 20, 200, 40), Qt::AlignCenter, text);
}

}  // namespace

ZyliaStageView::ZyliaStageView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(260);
  // Colours are fetched during painting, so a repaint is enough to take over a new theme. The
  // overload is named because update() has several.
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void ZyliaStageView::setTurn(double yaw, double pitch, double roll) {
  yaw_ = yaw;
  pitch_ = pitch;
  roll_ = roll;
  update();
}

void ZyliaStageView::paintEvent(QPaintEvent*) {
  const double w = width(), h = height();
  const double r = std::min(w, h) * kZyliaScale;
  const double cx = w / 2, cy = h / 2;
  // Maps a point of the unit sphere to pixels: x to the right, y up, hence the minus, and z
  // towards the viewer, shown as a shift downwards. In a widget of 600 × 400 r is 120 and the
  // centre is (300, 200), so the front point (0, 0, 1) lands at (300, 233.6).
  const auto screen = [&](double x, double y, double z) {
    return QPointF(cx + r * x, cy - r * y + kZyliaTilt * r * z);
  };
  const QColor secondary = themeColor(QStringLiteral("textDim"));
  const QColor primary = palette().color(QPalette::WindowText);  // the window's own text colour
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont caption = font();
  caption.setPixelSize(kZyliaCaptionPixels);
  painter.setFont(caption);
  // Clears the brush as well, so that shapes drawn next are outlines even after a filled one. Flat
  // caps end a line exactly at its end points.
  const auto stroke = [&](const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
  };

  const double gy = cy + kZyliaFloorY * r;
  QPainterPath ring(QPointF(cx + kZyliaFloorRadius * r, gy));
  // The last step reaches the full turn and so closes the ring at its starting point.
  for (int k = 1; k <= kZyliaFloorSegments; ++k) {
    const double t = double(k) / kZyliaFloorSegments * 2 * std::numbers::pi;
    ring.lineTo(cx + kZyliaFloorRadius * r * std::cos(t), gy + kZyliaFloorRadius * r * std::sin(t) * kZyliaTilt);
  }
  stroke(withOpacity(secondary, 0.35), 1);
  painter.drawPath(ring);
  stroke(withOpacity(secondary, 0.6), 1.5);
  painter.drawLine(QPointF(cx, gy + kZyliaFrontFrom * r * kZyliaTilt),
                   QPointF(cx, gy + kZyliaFrontTo * r * kZyliaTilt));
  painter.setPen(secondary);
  zyliaCentredText(painter, QPointF(cx, gy + kZyliaFrontText * r * kZyliaTilt),
                   talvenLocalized(QStringLiteral("zyl_front")));

  // The stand's foot lies at floor height below the centre, so without a turn it meets the middle
  // of the ring; a turned array swings it away with the capsules.
  const TALVENTurnedPoint stand = turnArrayPoint(0, -kZyliaFloorY, 0, yaw_, pitch_, roll_);
  stroke(secondary, 3);
  painter.drawLine(QPointF(cx, cy), screen(float(stand.x), float(stand.y), float(stand.z)));
  stroke(withOpacity(secondary, 0.3), 1);
  painter.drawEllipse(QPointF(cx, cy), r, r);

  // A radius of 1 gives unit positions, which screen() then scales to pixels.
  const std::vector<TALVENPosition> capsules = TALVENZylia::positions(yaw_, pitch_, roll_, 1);
  for (size_t i = 0; i < capsules.size(); ++i) {
    const TALVENPosition& p = capsules[i];
    const QPointF at = screen(p.x, p.y, p.z);
    // Nearer capsules are larger and stronger: z from -1 to 1 gives a dot radius from 1.2 to 4.8
    // pixels and an opacity from 0.45 to 0.99.
    const double dot = kZyliaDotDepth * p.z + kZyliaDotBase;
    const QColor depthTone = withOpacity(secondary, (p.z + 1) * kZyliaDepthOpacity + kZyliaBackOpacity);
    // Index 1 is capsule 2, which the table places straight ahead at elevation 48. Its accent
    // colour, ring and label make the front of the turned array recognisable.
    if (i == 1) {
      stroke(accent, 1.5);
      painter.drawEllipse(at, dot + 3, dot + 3);
      painter.setPen(Qt::NoPen);
      painter.setBrush(accent);
      painter.drawEllipse(at, dot, dot);
      QFont bold = caption;
      bold.setBold(true);
      painter.setFont(bold);
      painter.setPen(primary);
      zyliaCentredText(painter, at - QPointF(0, dot + 12), QStringLiteral("#2"));
      painter.setFont(caption);
    } else if (i == 0) {
      // Capsule 1, the top of the unturned array, is a square so that it differs from the round
      // ones.
      painter.setPen(Qt::NoPen);
      painter.setBrush(depthTone);
      painter.drawRect(QRectF(at.x() - dot, at.y() - dot, 2 * dot, 2 * dot));
      // Text is drawn with the pen, so the NoPen used for the fill has to be replaced first.
      painter.setPen(secondary);
      zyliaCentredText(painter, at - QPointF(0, dot + 8), QStringLiteral("#1"));
    } else {
      // The painter keeps its state from the capsule before, so pen and brush are set again for
      // each dot.
      painter.setPen(Qt::NoPen);
      painter.setBrush(depthTone);
      painter.drawEllipse(at, dot, dot);
    }
  }
}
